// Registers every screen of the game.
#pragma once

#include "engine/core/scene.h"

namespace content {

// Registers every screen of the game by build index and name.
void registerScenes(eng::SceneRegistry& registry);

}  // namespace content
