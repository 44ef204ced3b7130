// The effects of a game screen: pops, rising points, flashes, banners, chewing and blinking.
#pragma once

#include "engine/core/scene.h"

namespace eng {
class GameObject;
}

namespace content {

// Gives a game screen its feedback: the pop and the pooled points labels in the world, the
// chewing mouth and blinking lids on the Yumbler ("player" under `world`), its shake, and the
// screen flash and the announcement banner on `canvas`, above the rest of the screen.
void catchFeedback(eng::Scene& scene, eng::GameObject* world, eng::GameObject* canvas);

}  // namespace content
