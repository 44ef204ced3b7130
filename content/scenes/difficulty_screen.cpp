// The difficulty screen: one difficulty at a time, then Dodoz Udozi.
#include "content/scenes/screens.h"

#include <string>

#include "content/prefabs/localized.h"
#include "content/prefabs/parts.h"
#include "content/prefabs/sliders.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/anim/animator.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_module.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/menu.h"
#include "game/gameplay/menu_manager.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/independent_button.h"
#include "game/screens/scene_controller.h"
#include "game/screens/transition_controller.h"

namespace content {

void buildDifficultyScreen(eng::Scene& scene) {
    auto* level = scene.create("LevelController")->addComponent<game::LevelController>();
    level->sceneType = game::SceneType::DIFFICULTY;
    eng::GameObject* controller = scene.create("SceneController");
    controller->addComponent<game::SceneController>();
    // The manager hangs under a MenuContainer object that is created in the same expression, so
    // the container exists before its child.
    auto* menus = scene.create("MenuManager", scene.create("MenuContainer"))
                      ->addComponent<game::MenuManager>();
    menus->buttonChanger = sound(scene, "click");

    eng::GameObject* canvas = scene.create("Canvas");
    canvas->addComponent<eng::Canvas>();
    image(scene, "sky", fullScreen(scene, "backdrop", canvas), {0, 0}, {1080, 1920}, "background");
    localized(label(scene, "heading", canvas, {0, 720}, {980, 200}, "Dodoz Udozi", 110,
                    eng::TextAlignment::Center, kHeading),
              "modes.dodozUdozi");
    eng::GameObject* card = image(scene, "card", canvas, {0, 120}, {820, 520}, "panel");
    // the card bumps each time the difficulty changes
    auto* bump = card->addComponent<eng::Animator>();
    // The hop grows the card by a twentieth and back in 0.2 seconds, from 820 by 520 to 861 by 546
    // at its peak. The difficulty elements are siblings of the card under the canvas, not its
    // children, so the picture and the name keep their size while the card bumps.
    eng::AnimationClip rest(0.1, false), hop(0.2, false);
    rest.track().scale(0, {1, 1});
    hop.track().scale(0, {1, 1}).scale(0.1, {1.05f, 1.05f}).scale(0.2, {1, 1});
    bump->addTrigger("trigger");
    bump->addState("rest", rest);
    bump->addState("hop", hop);
    // No source state is named, so the hop is not tied to rest. The way back waits for the end of
    // the hop clip and needs no trigger.
    bump->addTransition({.to = "hop", .when = {{"trigger"}}});
    bump->addTransition({.from = "hop", .to = "rest", .hasExitTime = true});
    level->difAnim = bump;

    // one element a difficulty and a language; only the chosen one shows
    struct Level {
        game::DiffcultyLevel level;
        const char *key, *en, *ar, *art;
    };
    // Rows are pushed into both menu lists in this order, so one index means the same difficulty
    // in English and in Arabic. A new row gets its element in both languages without further code.
    const Level levels[] = {
        {game::DiffcultyLevel::EASY, "difficulty.easy", "Easy", "سهل", "item1"},
        {game::DiffcultyLevel::NORMAL, "difficulty.normal", "Normal", "عادي", "item2"},
        {game::DiffcultyLevel::HARD, "difficulty.hard", "Hard", "صعب", "obstacle1"},
        {game::DiffcultyLevel::VERYHARD, "difficulty.veryHard", "Very hard", "صعب جدا",
         "obstacle2"}};
    // Two passes build two full sets, eight elements in all. Each set has its own parent placed
    // exactly over the card, so a language can be shown or hidden as a whole.
    for (bool arabic : {false, true}) {
        eng::GameObject* menu =
            widget(scene, arabic ? "arMenuObject" : "enMenuObject", canvas, {0, 120}, {820, 520});
        (arabic ? level->arMenuObject : level->enMenuObject) = menu;
        for (const Level& l : levels) {
            // The Arabic word serves as the name of the element here. The label inside is created
            // with the English text in both sets, and its key is what ties it to the translation.
            eng::GameObject* element =
                widget(scene, arabic ? l.ar : l.en, menu, {0, 0}, {820, 520});
            image(scene, "picture", element, {0, 90}, {220, 220}, l.art);
            localized(label(scene, "name", element, {0, -150}, {700, 140}, l.en, 90,
                            eng::TextAlignment::Center, kInk),
                      l.key);
            auto* m = element->addComponent<game::Menu>();
            m->difficultyLevel = l.level;
            (arabic ? level->arMenus : level->enMenus).push_back(m);
            // Each element starts hidden, so nothing shows on the card until one of them is
            // switched on.
            element->setActive(false);
        }
    }
    eng::Button* prev = button(scene, "prevBtn", canvas, {-330, -260}, {200, 200}, "arrow_left");
    prev->onClick.add(eng::bind(level->gameObject(), &game::LevelController::SelectPrevElement));
    eng::Button* next = button(scene, "nextBtn", canvas, {330, -260}, {200, 200}, "arrow_right");
    next->onClick.add(eng::bind(level->gameObject(), &game::LevelController::SelectNextElement));
    eng::Button* play = button(scene, "playBtn", canvas, {0, -520}, {520, 150}, "button", "Play");
    localized(play, "common.play");
    // The click handler below is bound to this same object, so the component has to be on the
    // button for the click to reach it.
    play->gameObject().addComponent<game::ImplementFuncOnAnimation>();
    play->onClick.add(
        eng::bind(play->gameObject(), &game::ImplementFuncOnAnimation::TransitionToVivarIzozi));
    eng::Button* back = button(scene, "backBtn", canvas, {0, -720}, {400, 130}, "button", "Back");
    localized(back, "common.back");
    back->gameObject().addComponent<game::IndependentButton>();
    back->onClick.add(eng::bind(back->gameObject(), &game::IndependentButton::Back));

    auto* transition =
        scene.create("TransitionController")->addComponent<game::TransitionController>();
    // The end of the slide is set to start the same mode that the play button's handler names.
    // Pointing this screen at another mode means changing both.
    sliders(scene, *transition, false, SlideInEnd::StartVivarIzozi);

    eng::GameObject* events = scene.create("EventSystem");
    auto* es = events->addComponent<eng::EventSystem>();
    // Play has the focus from the start, so a key or pad can go straight on. The event system is
    // built last because it needs the play and back buttons.
    es->setSelected(play);
    es->onCancel.add(eng::bind(back->gameObject(), &game::IndependentButton::Back));
    events->addComponent<eng::InputModule>();
}

}  // namespace content
