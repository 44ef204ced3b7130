// The tutorial, added over a game screen.
#include "content/scenes/screens.h"

#include <string>

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/anim/animator.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_module.h"
#include "game/screens/independent_button.h"
#include "game/screens/tutorial_controller.h"

namespace content {

// Adds the tutorial to a scene on a canvas of its own: a veil, a container holding the stacked
// panels, three buttons and an event system. The TutorialController sits on the canvas and is
// given each panel, the buttons and the container's animator as they are built. The arrow buttons
// call back into that controller, while the play button calls a component on its own object.
// Setting the animator's slide_out bool sends the whole container off downwards.
void buildTutorialScreen(eng::Scene& scene) {
    eng::GameObject* canvas = scene.create("TutorialCanvas");
    canvas->addComponent<eng::Canvas>()->sortOrder = 40;
    fullScreen(scene, "veil", canvas)
        ->addComponent<eng::Image>()
        ->setColor({0.05f, 0.02f, 0.1f, 0.55f});
    auto* tutorial = canvas->addComponent<game::TutorialController>();

    eng::GameObject* container = widget(scene, "panelContainer", canvas, {0, 100}, {900, 1100});
    auto* slide = container->addComponent<eng::Animator>();
    eng::AnimationClip stay(0.1, false), away(0.6, false);
    // A single key holds its value for the whole clip, so this state just pins the container at
    // its resting place.
    stay.track().anchoredPosition(0, {0, 100});
    // Starts where the stay clip holds the container, so the change of state shows no jump. It
    // then drops 2300 units in 0.6 s, passing y = -1050 at 0.3 s, and holds the last key
    // afterwards.
    away.track().anchoredPosition(0, {0, 100}).anchoredPosition(0.6, {0, -2200});
    // The bool and both states must be declared before the transition, which looks their names up
    // at once and is refused if one is unknown.
    slide->addBool("slide_out");
    slide->addState("stay", stay);
    slide->addState("away", away);
    // No transition leads back to stay, so clearing the bool later does not bring the panels back.
    slide->addTransition({.from = "stay", .to = "away", .when = {{"slide_out", true}}});
    tutorial->panelContainer = slide;

    // each panel: a picture and a line in both languages
    struct Panel {
        // A pointer to member says which controller field receives the panel, so one loop can fill
        // differently named fields. A new panel therefore needs a field in TutorialController as
        // well as a row here.
        eng::Ref<eng::GameObject> game::TutorialController::*field;
        const char *name, *art, *key, *en;
    };
    const Panel panels[] = {
        {&game::TutorialController::controlPanel, "controlPanel", "arrow_left", "tutorial.controls",
         "Hold left or right to move the Yumbler"},
        {&game::TutorialController::vivureVoriraPanel, "vivureVoriraPanel", "item1",
         "tutorial.zurezaZozezi",
         "Eat the fruit, dodge the rocks and bombs: ten hits and it is over"},
        {&game::TutorialController::vivarIzoziPanel, "vivarIzoziPanel", "item3",
         "tutorial.dodozUdozi", "A hundred fruits fall: catch as many as you can"},
        {&game::TutorialController::amuletPanel, "amuletPanel", "lucky_amulet", "tutorial.amulets",
         "The clover brings luck for 15 seconds, the eye bad luck"},
        {&game::TutorialController::yumblerFruitPanel, "yumblerFruitPanel", "item1_gold",
         "tutorial.yumblerFruit", "A Yumbler fruit heals one hit"},
        {&game::TutorialController::cruncherFruitPanel, "cruncherFruitPanel", "doredero",
         "tutorial.cruncherFruit",
         "A Doredero fruit makes you the Doredero: it eats rocks for points"},
        {&game::TutorialController::tutorialInfoPanel, "tutorialInfoPanel", "yumbler",
         "tutorial.ready", "Ready? Press play!"},
    };
    for (const Panel& p : panels) {
        // Every panel has the same place and size in the container, so they lie on top of one
        // another and slide away together.
        eng::GameObject* panel = image(scene, p.name, container, {0, 0}, {900, 1100}, "panel_tall");
        image(scene, "picture", panel, {0, 220}, {320, 320}, p.art);
        localized(label(scene, "text", panel, {0, -220}, {800, 360}, p.en, 60,
                        eng::TextAlignment::Center, kInk),
                  p.key);
        tutorial->*p.field = panel;
    }
    // The buttons are children of the canvas, not of the container, so they stay put when the
    // panels slide. On their shared row they span -470 to -290, -210 to 210 and 290 to 470, with
    // gaps of 80.
    eng::Button* prev = button(scene, "leftButton", canvas, {-380, -720}, {180, 180}, "arrow_left");
    prev->onClick.add(eng::bind(*canvas, &game::TutorialController::SelectPrevPanel));
    eng::Button* next =
        button(scene, "rightButton", canvas, {380, -720}, {180, 180}, "arrow_right");
    next->onClick.add(eng::bind(*canvas, &game::TutorialController::SelectNextPanel));
    eng::Button* play =
        button(scene, "playButton", canvas, {0, -720}, {420, 150}, "button", "Play");
    localized(play, "common.play");
    play->gameObject().addComponent<game::IndependentButton>();
    // Bound to the play button's own object, which carries the IndependentButton, and not to the
    // canvas as the arrows are.
    play->onClick.add(eng::bind(play->gameObject(), &game::IndependentButton::Play));
    tutorial->leftButton = &prev->gameObject();
    tutorial->rightButton = &next->gameObject();
    tutorial->playButton = &play->gameObject();

    eng::GameObject* events = scene.create("EventSystem");
    // The right arrow is the initial selection, so it has to be built before this point.
    events->addComponent<eng::EventSystem>()->setSelected(next);
    events->addComponent<eng::InputModule>();
}

}  // namespace content
