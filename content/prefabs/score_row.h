// One leaderboard row, the template the leaderboard copies.
#pragma once

#include "engine/core/scene.h"

namespace eng {
class GameObject;
}

namespace game {
class ScoreUnit;
}

namespace content {

// One leaderboard row under `parent`: a rank badge with its number, the name, and the score
// on its bar, with a crown kept hidden until the row is first place.
game::ScoreUnit* scoreRow(eng::GameObject& parent);

}  // namespace content
