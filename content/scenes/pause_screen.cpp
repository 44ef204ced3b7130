// The pause screen, added over a game: resume, retry and quit.
#include "content/scenes/screens.h"

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/anim/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_module.h"
#include "game/screens/independent_button.h"
#include "game/screens/scene_controller.h"

namespace content {

// Lies over a running game and so makes a canvas and event system but no LevelController or
// SceneController. The buttons act through the Buttons component on their own objects, and the
// cancel handler reaches the SceneController through its static instance.
void buildPauseScreen(eng::Scene& scene) {
    eng::GameObject* canvas = scene.create("PauseCanvas");
    canvas->addComponent<eng::Canvas>()->sortOrder = 60;
    eng::GameObject* veil = fullScreen(scene, "veil", canvas);
    veil->addComponent<eng::Image>()->setColor({0.05f, 0.02f, 0.1f, 0.6f});
    image(scene, "card", canvas, {0, -20}, {800, 1000}, "panel_tall");
    localized(label(scene, "paused", canvas, {0, 320}, {700, 140}, "Paused", 96), "pause.title");
    // Filled by hand with no level, controller or events. That is enough for `button`, which reads
    // only the scene; `homeButton` dereferences the controller and the events and must not be
    // given this one.
    Screen s{scene, nullptr, canvas};
    // each button first plays its press, in real time since the game stands still, and the
    // press ends in the step itself
    struct Step {
        const char* name;
        const char* key;
        const char* text;
        float y;
        // `click` answers the click at once, while `act` is the step the press animation calls
        // when it ends. For Resume these are ResumeClicked and then HidePauseScreen.
        void (Buttons::*click)();
        const char* trigger;
        void (Buttons::*act)();
    };
    eng::Button* first = nullptr;
    for (const Step& st : {Step{"resumeBtn", "pause.resume", "Resume", 120, &Buttons::ResumeClicked,
                                "resume", &Buttons::HidePauseScreen},
                           Step{"pauseRetryBtn", "game.retry", "Retry", -80, &Buttons::RetryClicked,
                                "retry", &Buttons::Retry},
                           Step{"pauseQuitBtn", "game.quit", "Quit", -280, &Buttons::QuitClicked,
                                "quit", &Buttons::Quit}}) {
        eng::Button* b = button(s, st.name, canvas, {0, st.y}, st.text);
        localized(b, st.key);
        onClick(b, st.click);
        auto* a = b->gameObject().addComponent<eng::Animator>();
        a->updateMode = eng::AnimatorUpdate::RealTime;
        eng::AnimationClip rest(0.1, false), press(0.25, false);
        rest.track().scale(0, {1, 1});
        press.track().scale(0, {1, 1}).scale(0.12, {0.9f, 0.9f}).scale(0.25, {1, 1});
        // The event sits exactly on the clip's length of 0.25, when the button is back at full
        // size from 0.9. Change the two numbers together. The handler is found on the button's own
        // object, where `onClick` has put the Buttons component.
        press.addEvent(0.25, st.act);
        a->addTrigger(st.trigger);
        a->addState("rest", rest);
        a->addState("press", press);
        a->addTransition({.to = "press", .when = {{st.trigger}}});
        // Going back to `rest` leaves the button ready to play its press again.
        a->addTransition({.from = "press", .to = "rest", .hasExitTime = true});
        if (!first) first = b;
    }
    eng::GameObject* events = scene.create("EventSystem");
    auto* es = events->addComponent<eng::EventSystem>();
    es->setSelected(first);
    // Escape or the pad's B carries on playing
    es->onCancel.add([] {
        // Cancel skips the press animation and closes the screen directly; with no live
        // SceneController it does nothing.
        if (game::SceneController* scenes = game::SceneController::instance.get())
            scenes->HidePauseScreen();
    });
    events->addComponent<eng::InputModule>();
}

}  // namespace content
