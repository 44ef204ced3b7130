// The slider canvases of a screen and what their slide-in ends in.
#pragma once

#include "engine/core/scene.h"

namespace game {
class TransitionController;
}

namespace content {

// What a screen's slide-in ends in: nothing, or one of the handlers that open a game.
enum class SlideInEnd { None, StartVivureVorira, StartVivarIzozi };

// The two slider canvases of a screen: one that covers it as it opens and slides away (ending
// in `StartLevel` on a game screen), one that slides in over it when the player leaves
// ("scroll_in"), ending in `end`.
void sliders(eng::Scene& scene, game::TransitionController& transition, bool slideOut,
             SlideInEnd end);

}  // namespace content
