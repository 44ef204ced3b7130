#include "content/scenes/screens.h"

#include "content/prefabs/managers.h"
#include "content/prefabs/sliders.h"
#include "content/prefabs/widgets.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_module.h"
#include "game/gameplay/level_controller.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/independent_button.h"
#include "game/screens/scene_controller.h"
#include "game/screens/transition_controller.h"

namespace content {

namespace {

using Hooks = game::ImplementFuncOnAnimation;
using Buttons = game::IndependentButton;
const eng::Color kInk{0.25f, 0.13f, 0.02f, 1};
const eng::Color kHeading{0.48f, 0.24f, 0.04f, 1};  // warm and dark enough for the pale sky

// What every screen holds: its level controller, the scene controller, a canvas with the sky,
// and an event system whose selection starts on `first`.
struct Screen {
    eng::Scene& scene;
    game::LevelController* level;
    eng::GameObject* canvas;
    eng::GameObject* controller = nullptr;  // carries the SceneController
    eng::EventSystem* events = nullptr;
};

Screen screen(eng::Scene& scene, game::SceneType kind, const char* sky = "background") {
    auto* level = scene.create("LevelController")->addComponent<game::LevelController>();
    level->sceneType = kind;
    eng::GameObject* controller = scene.create("SceneController");
    controller->addComponent<game::SceneController>();
    eng::GameObject* canvas = scene.create("Canvas");
    canvas->addComponent<eng::Canvas>();
    if (sky) image(scene, "sky", fullScreen(scene, "backdrop", canvas), {0, 0}, {1080, 1920}, sky);
    eng::GameObject* events = scene.create("EventSystem");
    auto* es = events->addComponent<eng::EventSystem>();
    events->addComponent<eng::InputModule>();
    return {scene, level, canvas, controller, es};
}

// A screen's button: the orange pill with a caption.
eng::Button* button(Screen& s, const std::string& name, eng::GameObject* parent, eng::Vec2 at,
                    const std::string& text, eng::Vec2 size = {560, 150}) {
    return content::button(s.scene, name, parent, at, size, "button", text);
}

void select(eng::Button* first, Screen& s) {
    if (s.events) s.events->setSelected(first);
}

// The same call on the button's own object, through the component that handles it there.
template <class C>
void onClick(eng::Button* b, void (C::*handler)()) {
    if (!b->gameObject().getComponent<C>()) b->gameObject().addComponent<C>();
    b->onClick.add(eng::bind(b->gameObject(), handler));
}

eng::GameObject* title(Screen& s, const char* en, const char* ar, float y) {
    eng::GameObject* box = widget(s.scene, "heading", s.canvas, {0, y}, {980, 200});
    s.level->enTextsObjects.push_back(
        &label(s.scene, "enHeading", box, {0, 0}, {980, 200}, en, 110, eng::TextAlignment::Center, kHeading)
             ->gameObject());
    s.level->arTextsObjects.push_back(
        &label(s.scene, "arHeading", box, {0, 0}, {980, 200}, ar, 110, eng::TextAlignment::Center, kHeading)
             ->gameObject());
    return box;
}

}  // namespace

void buildFirstScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::NONE);
    title(s, "Yumbler", "يمبلر", 200);
    image(scene, "hero", s.canvas, {0, -250}, {420, 380}, "yumbler");
    // the splash stays a moment, then opens the title
    auto* a = s.canvas->addComponent<eng::Animator>();
    eng::AnimationClip splash(1.5, false);
    splash.track("hero").scale(0, {0.6f, 0.6f}).scale(0.5, {1.1f, 1.1f}).scale(0.8, {1, 1});
    splash.addEvent(1.5, &Hooks::LoadCertainScene, 1, "LoadCertainScene");
    a->addState("splash", splash);
    s.canvas->addComponent<Hooks>();
}

void buildTitleScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::TITLESCREEN);
    title(s, "Yumbler", "يمبلر", 600);
    image(scene, "hero", s.canvas, {0, 250}, {380, 340}, "yumbler");

    // the start button sits on child 1 of its animated holder
    eng::GameObject* holder = widget(scene, "startBtn", s.canvas, {0, -120}, {640, 200});
    image(scene, "glow", holder, {0, 0}, {640, 200}, "glow", {1, 0.9f, 0.4f, 0.55f});
    eng::Button* start = button(s, "start", holder, {0, 0}, "Play", {600, 180});
    onClick(start, &Buttons::StartGame);
    auto* pulse = holder->addComponent<eng::Animator>();
    eng::AnimationClip breathe(1.6, true);
    breathe.track("glow").scale(0, {1, 1}).scale(0.8, {1.08f, 1.15f}).scale(1.6, {1, 1});
    pulse->addState("breathe", breathe);
    s.level->startBtn = pulse;

    eng::Button* shop = button(s, "shopBtn", s.canvas, {-260, -400}, "Shop", {460, 140});
    shop->onClick.add(eng::bind(*s.controller, &game::SceneController::ShopScreen));
    eng::Button* settings = button(s, "settingsBtn", s.canvas, {260, -400}, "Settings", {460, 140});
    settings->onClick.add(eng::bind(*s.controller, &game::SceneController::SettingScreen));
    eng::Button* board = button(s, "leaderboardBtn", s.canvas, {0, -600}, "Leaderboard", {560, 140});
    board->onClick.add(eng::bind(*s.controller, &game::SceneController::HighscoreScreen));

    // the opening mask fades once per run
    eng::GameObject* mask = fullScreen(scene, "titleScreenTransitionBG", s.canvas);
    mask->addComponent<eng::Image>()->setColor({1, 0.55f, 0.12f, 1});
    mask->addComponent<Buttons>();
    mask->addComponent<Hooks>();
    auto* fade = mask->addComponent<eng::Animator>();
    eng::AnimationClip clear(0.8, false);
    clear.track().alpha(0, 1).alpha(0.8, 0);
    clear.addEvent(0.8, &Buttons::DisableTitleScreenMask, "DisableTitleScreenMask");
    clear.addEvent(0.8, &Hooks::DisableObject, "DisableObject");
    fade->addState("clear", clear);
    s.level->titleScreenTransitionBG = mask;
    select(start, s);
}

void buildModeSelection(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::SELECTSCREEN);
    title(s, "Choose a game", "اختر لعبة", 720);
    struct Mode {
        const char* name;
        const char* en;
        float y;
        const char* art;
    };
    eng::Button* first = nullptr;
    for (const Mode& m : {Mode{"vivureVorira", "Zureza Zozezi", 250, "item1"},
                          Mode{"vivarIzozi", "Dodoz Udozi", -250, "lucky_amulet"}}) {
        eng::GameObject* card = image(scene, m.name, s.canvas, {0, m.y}, {800, 380}, "panel");
        card->setTag("Button");
        image(scene, "icon", card, {-250, 0}, {220, 220}, m.art);
        label(scene, "caption", card, {100, 0}, {500, 200}, m.en, 72, eng::TextAlignment::Center, kInk);
        auto* b = card->addComponent<eng::Button>();
        auto* a = card->addComponent<eng::Animator>();
        eng::AnimationClip rest(0.1, false), lit(0.2, false);
        rest.track().scale(0, {1, 1});
        lit.track().scale(0, {1, 1}).scale(0.2, {1.06f, 1.06f});
        a->addBool("selected");
        a->addState("rest", rest);
        a->addState("lit", lit);
        a->addTransition({.from = "rest", .to = "lit", .when = {{"selected", true}}});
        a->addTransition({.from = "lit", .to = "rest", .when = {{"selected", false}}});
        card->addComponent<Hooks>();
        const bool endless = std::string(m.name) == "vivureVorira";
        (endless ? s.level->vivureVorira : s.level->vivarIzozi) = a;
        // Zureza Zozezi slides straight into its game; Dodoz Udozi asks for a difficulty first
        if (endless)
            b->onClick.add(eng::bind(*card, &Hooks::TransitionToVivureVorira));
        else
            b->onClick.add([hooks = eng::Ref<Hooks>(card->getComponent<Hooks>())] {
                if (hooks) hooks->LoadCertainScene(3);  // the difficulty screen
            });
        b->onPress.add(eng::bind(s.level->gameObject(),
                                 endless ? &game::LevelController::VivureVoriraAnimation
                                         : &game::LevelController::VivarIzoziAnimation));
        if (!first) first = b;
    }
    eng::Button* back = button(s, "backBtn", s.canvas, {0, -720}, "Back", {400, 130});
    onClick(back, &Buttons::Back);
    s.events->onCancel.add(eng::bind(back->gameObject(), &Buttons::Back));  // Escape, the pad's B
    auto* transition = scene.create("TransitionController")->addComponent<game::TransitionController>();
    sliders(scene, *transition, false, SlideInEnd::StartVivureVorira);
    select(first, s);
}

void buildPauseScreen(eng::Scene& scene) {
    eng::GameObject* canvas = scene.create("PauseCanvas");
    canvas->addComponent<eng::Canvas>()->sortOrder = 60;
    eng::GameObject* veil = fullScreen(scene, "veil", canvas);
    veil->addComponent<eng::Image>()->setColor({0.05f, 0.02f, 0.1f, 0.6f});
    image(scene, "card", canvas, {0, -20}, {800, 1000}, "panel_tall");
    label(scene, "paused", canvas, {0, 320}, {700, 140}, "Paused", 96);
    Screen s{scene, nullptr, canvas};
    // each button first plays its press, in real time since the game stands still, and the
    // press ends in the step itself
    struct Step {
        const char* name;
        const char* text;
        float y;
        void (Buttons::*click)();
        const char* trigger;
        void (Buttons::*act)();
    };
    eng::Button* first = nullptr;
    for (const Step& st : {Step{"resumeBtn", "Resume", 120, &Buttons::ResumeClicked, "resume", &Buttons::HidePauseScreen},
                           Step{"pauseRetryBtn", "Retry", -80, &Buttons::RetryClicked, "retry", &Buttons::Retry},
                           Step{"pauseQuitBtn", "Quit", -280, &Buttons::QuitClicked, "quit", &Buttons::Quit}}) {
        eng::Button* b = button(s, st.name, canvas, {0, st.y}, st.text);
        onClick(b, st.click);
        auto* a = b->gameObject().addComponent<eng::Animator>();
        a->updateMode = eng::AnimatorUpdate::RealTime;
        eng::AnimationClip rest(0.1, false), press(0.25, false);
        rest.track().scale(0, {1, 1});
        press.track().scale(0, {1, 1}).scale(0.12, {0.9f, 0.9f}).scale(0.25, {1, 1});
        press.addEvent(0.25, st.act);
        a->addTrigger(st.trigger);
        a->addState("rest", rest);
        a->addState("press", press);
        a->addTransition({.to = "press", .when = {{st.trigger}}});
        a->addTransition({.from = "press", .to = "rest", .hasExitTime = true});
        if (!first) first = b;
    }
    eng::GameObject* events = scene.create("EventSystem");
    auto* es = events->addComponent<eng::EventSystem>();
    es->setSelected(first);
    // Escape or the pad's B carries on playing
    es->onCancel.add([] {
        if (game::SceneController* scenes = game::SceneController::instance.get()) scenes->HidePauseScreen();
    });
    events->addComponent<eng::InputModule>();
}

// The settings, leaderboard and shop screens for now: their heading and the way home.
Screen placeholder(eng::Scene& scene, const char* en, const char* ar, game::SceneType kind,
                   void (game::SceneController::*home)()) {
    Screen s = screen(scene, kind);
    title(s, en, ar, 600);
    label(scene, "soon", s.canvas, {0, 100}, {900, 300}, "Coming soon", 72, eng::TextAlignment::Center, kInk);
    eng::Button* back = button(s, "backBtn", s.canvas, {0, -600}, "Back", {400, 130});
    back->onClick.add(eng::bind(*s.controller, home));
    s.events->onCancel.add(eng::bind(*s.controller, home));
    select(back, s);
    return s;
}

void buildSettingsScreen(eng::Scene& scene) {
    placeholder(scene, "Settings", "الإعدادات", game::SceneType::SETTING,
                &game::SceneController::SettingToHomeScreen);
}

void buildLeaderboardScreen(eng::Scene& scene) {
    placeholder(scene, "Leaderboard", "لوحة المتصدرين", game::SceneType::HIGHSCORE,
                &game::SceneController::HomeScreen);
}

void buildShopScreen(eng::Scene& scene) {
    placeholder(scene, "Shop", "المتجر", game::SceneType::NONE, &game::SceneController::ShopToHomeScreen);
}

void buildAgreementScreen(eng::Scene& scene) {
    eng::GameObject* canvas = scene.create("AgreementCanvas");
    canvas->addComponent<eng::Canvas>()->sortOrder = 70;
    fullScreen(scene, "veil", canvas)->addComponent<eng::Image>()->setColor({0.05f, 0.02f, 0.1f, 0.6f});
    image(scene, "card", canvas, {0, 0}, {900, 1000}, "panel_tall");
    label(scene, "question", canvas, {0, 200}, {780, 400},
          "Play online? Your best score goes on the leaderboard and your items are kept safe.", 52);
    Screen s{scene, nullptr, canvas};
    eng::Button* yes = button(s, "acceptBtn", canvas, {0, -160}, "Yes, play online");
    yes->gameObject().setTag("Untagged");  // stays usable while the screens underneath are not
    onClick(yes, &Buttons::AgreementButton);
    yes->gameObject().getComponent<Buttons>()->agree = true;
    eng::Button* no = button(s, "declineBtn", canvas, {0, -360}, "Not now");
    no->gameObject().setTag("Untagged");
    onClick(no, &Buttons::AgreementButton);
    eng::GameObject* events = scene.create("EventSystem");
    events->addComponent<eng::EventSystem>()->setSelected(yes);
    events->addComponent<eng::InputModule>();
}

}  // namespace content
