// The slider canvases of a screen and the start of a game.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace eng {
class Animator;
}

namespace game {

// The slider canvases of a screen, and on a game screen the start of the game once the screen
// is open: the tutorial, or after a short wait the start prompt of the player's language.
class TransitionController : public eng::Component {
public:
    eng::Ref<eng::Animator> canvasSliderIn;   // slides in when the screen is left ("scroll_in")
    eng::Ref<eng::Animator> canvasSliderOut;  // slides out when the screen opens
    bool SlideIn = false;
    bool SlideOut = false;

    static inline eng::Ref<TransitionController> instance;

    void awake() override;
    void start() override;

    // Called when the opening slide ends, or at once when a retry reopens the game screen.
    void StartLevel();
    eng::Routine waitForStart();

private:
    static void hide(const eng::Ref<eng::Animator>& canvas);
};

}  // namespace game
