#pragma once

#include "engine/core/scene.h"
#include "game/core/types.h"

namespace content {

// A game screen: the lanes and the player come with the gameplay; for now it holds the level
// and transition controllers, the score line, the damage gauge of Zureza Zozezi, the start
// prompts in both languages, the slider canvases, retry and quit.
void buildGameScene(eng::Scene& scene, game::LevelMode mode);

}  // namespace content
