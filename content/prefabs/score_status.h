// The game-over panel's line on what becomes of the score on the leaderboard.
#pragma once

#include "engine/core/scene.h"

namespace eng {
class GameObject;
}

namespace content {

// A card below the game-over answers that says, in the current language, whether the game's
// new best is being checked, waits to be sent again, is on the leaderboard or was refused (and
// why), or that a game played signed out stays on this computer.
void scoreStatus(eng::Scene& scene, eng::GameObject* canvas);

}  // namespace content
