// The builder of the two game screens, by mode.
#pragma once

#include "engine/core/scene.h"
#include "game/core/types.h"

namespace content {

// A game screen: the sky, three lanes with their spawn points and the ground line, the player,
// the pools of fruits, obstacles and amulets, the score line, the damage gauge of Zureza
// Zozezi, the item buttons, the amulet effects and pop-ups, the start prompts in both
// languages, the end banners, the slider canvases, retry and quit.
void buildGameScene(eng::Scene& scene, game::LevelMode mode);

}  // namespace content
