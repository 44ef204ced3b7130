// The handlers that screens bind to their buttons and widgets' animations.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace game {

// The handlers that screens bind to their buttons' clicks and to their widgets' animation
// events. The pause screen's buttons first play their animation ("resume", "retry", "quit");
// the animation's event then calls the handler that acts.
class IndependentButton : public eng::Component {
  public:
    // The animator boolean that `TriggerAnimation` and `ToggleAnimation` set when this
    // component is passed to them.
    std::string animatorParameter;
    // On the sign-in agreement: set on the accept button, clear on the decline button.
    bool agree = false;

    void StartGame();
    void Back();
    void TitleScreen();
    // The pause screen's own buttons.
    void HidePauseScreen();
    void Retry();
    void Quit();
    // Retry and quit once the game has ended.
    void RetryFromMainCanvas();
    void QuitFromMainCanvas();
    // Leaves the tutorial; the start prompt follows.
    void Play();
    // The title screen opens without its transition mask for the rest of the run.
    void DisableTitleScreenMask();
    void ResumeClicked() { setTrigger("resume"); }
    void RetryClicked() { setTrigger("retry"); }
    void QuitClicked() { setTrigger("quit"); }
    void TriggerAnimation(IndependentButton& animator);
    // A short pulse of the boolean, run by this component even when the animator is elsewhere.
    void ToggleAnimation(IndependentButton& animator);
    eng::Routine ToggleAnim(eng::Ref<IndependentButton> animator);
    // The answer on the sign-in agreement.
    void AgreementButton();

  private:
    void setTrigger(const char* trigger);
    void setBool(bool on) const;
};

}  // namespace game
