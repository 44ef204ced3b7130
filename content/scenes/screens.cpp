#include "content/scenes/screens.h"

#include "content/prefabs/managers.h"
#include "content/prefabs/score_row.h"
#include "content/prefabs/switch.h"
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
#include "game/core/game_manager.h"
#include "game/core/toggle_button.h"
#include "game/gameplay/level_controller.h"
#include "game/online/auth_controller.h"
#include "game/online/highscore_controller.h"
#include "game/online/score_unit.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/independent_button.h"
#include "game/screens/scene_controller.h"
#include "game/screens/transition_controller.h"

namespace content {

namespace {

using Hooks = game::ImplementFuncOnAnimation;
using Buttons = game::IndependentButton;
const eng::Color kWhite{1, 1, 1, 1};
const eng::Color kInk{0.25f, 0.13f, 0.02f, 1};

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
        &label(s.scene, "enHeading", box, {0, 0}, {980, 200}, en, 110, eng::TextAlignment::Center, kWhite)
             ->gameObject());
    s.level->arTextsObjects.push_back(
        &label(s.scene, "arHeading", box, {0, 0}, {980, 200}, ar, 110, eng::TextAlignment::Center, kWhite)
             ->gameObject());
    return box;
}

// A text in both languages: the level controller shows the one of the current language.
void texts(Screen& s, eng::GameObject* parent, eng::Vec2 at, eng::Vec2 size, const char* en, const char* ar,
           float fontSize, eng::Color colour = kWhite, eng::TextAlignment enAlign = eng::TextAlignment::Center,
           eng::TextAlignment arAlign = eng::TextAlignment::Center) {
    s.level->enTextsObjects.push_back(&label(s.scene, "en", parent, at, size, en, fontSize, enAlign, colour)->gameObject());
    s.level->arTextsObjects.push_back(&label(s.scene, "ar", parent, at, size, ar, fontSize, arAlign, colour)->gameObject());
}

// The language the screen opens in, for texts that are chosen once when it is built.
bool arabicNow() {
    const game::GameManager* gm = game::GameManager::instance.get();
    return gm && gm->language == game::kArabic;
}

// The way home at the foot of a screen, also on Escape or the pad's B.
eng::Button* homeButton(Screen& s, void (game::SceneController::*home)()) {
    eng::Button* back = button(s, "backBtn", s.canvas, {0, -800}, "Back", {400, 130});
    back->onClick.add(eng::bind(*s.controller, home));
    s.events->onCancel.add(eng::bind(*s.controller, home));
    return back;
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
    scene.create("AuthController")->addComponent<game::AuthController>();  // signs in once per run
    title(s, "Yumbler", "يمبلر", 600);
    image(scene, "hero", s.canvas, {0, 250}, {380, 340}, "yumbler");

    // the start button sits on child 1 of its animated holder
    eng::GameObject* holder = widget(scene, "startBtn", s.canvas, {0, -120}, {640, 200});
    image(scene, "glow", holder, {0, 0}, {640, 200}, "", {1, 0.9f, 0.4f, 0.35f});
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
    image(scene, "card", canvas, {0, 0}, {800, 900}, "panel");
    label(scene, "paused", canvas, {0, 330}, {700, 140}, "Paused", 96);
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

// The shop screen for now: its heading and the way home.
Screen placeholder(eng::Scene& scene, const char* en, const char* ar, game::SceneType kind,
                   void (game::SceneController::*home)()) {
    Screen s = screen(scene, kind);
    title(s, en, ar, 600);
    label(scene, "soon", s.canvas, {0, 100}, {900, 300}, "Coming soon", 72, eng::TextAlignment::Center, kWhite);
    eng::Button* back = button(s, "backBtn", s.canvas, {0, -600}, "Back", {400, 130});
    back->onClick.add(eng::bind(*s.controller, home));
    s.events->onCancel.add(eng::bind(*s.controller, home));
    select(back, s);
    return s;
}

// The five switches, each with its caption in both languages; the leaderboard switch follows
// the network switch. The rows leave the space below them for the language buttons.
void settingsSwitches(Screen& s) {
    using Type = game::ToggleOption::Type;
    struct Row {
        Type type;
        const char* name;
        eng::Ref<game::ToggleOption> game::LevelController::*field;
        const char* en;
        const char* ar;
    };
    const Row rows[] = {
        {Type::SOUND, "soundButton", &game::LevelController::soundButton, "Sound", "الصوت"},
        {Type::TUTORIAL, "tutorialButton", &game::LevelController::tutorialButton, "Tutorial", "الشرح قبل اللعب"},
        {Type::NETWORK, "networkButton", &game::LevelController::networkButton, "Online features", "ميزات الإنترنت"},
        {Type::POSTDATA, "postButton", &game::LevelController::postButton, "Show me on the leaderboard",
         "أظهرني في لوحة المتصدرين"},
        {Type::PARENTAL_GATE, "parentalButton", &game::LevelController::parentalButton, "Parental gate",
         "بوابة الوالدين"},
    };
    eng::GameObject* card = image(s.scene, "switches", s.canvas, {0, 170}, {1000, 1000}, "board");
    // Arabic reads from the right: its captions stand on the right and the switches on the left.
    const bool arabic = arabicNow();
    const float side = arabic ? -1 : 1;
    float y = 380;
    for (const Row& r : rows) {
        eng::GameObject* line = widget(s.scene, std::string(r.name) + "Row", card, {0, y}, {920, 170});
        s.level->enTextsObjects.push_back(&label(s.scene, "en", line, {-225, 0}, {440, 150}, r.en, 48,
                                                 eng::TextAlignment::Left, kInk)->gameObject());
        s.level->arTextsObjects.push_back(&label(s.scene, "ar", line, {225, 0}, {440, 150}, r.ar, 48,
                                                 eng::TextAlignment::Right, kInk)->gameObject());
        s.level->*r.field = settingsSwitch(s.scene, r.name, line, {side * 230, 0}, r.type, arabic);
        y -= 190;
    }
    game::ToggleOption* network = s.level->networkButton.get();
    network->butoonsToDisable.push_back(s.level->postButton->toggleButton);
    s.level->networkFeaturesBtn = network;
}

void buildSettingsScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::SETTING);
    title(s, "Settings", "الإعدادات", 720);
    settingsSwitches(s);
    select(s.level->soundButton->gameObject().getComponent<eng::Button>(), s);
    homeButton(s, &game::SceneController::SettingToHomeScreen);
}

// The leaderboard: up to 20 rows copied from the template into the list, the player's own row
// below it, and the loading and error panels in both languages.
void buildLeaderboardScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::HIGHSCORE);
    title(s, "Leaderboard", "لوحة المتصدرين", 720);
    auto* board = scene.create("HighscoreController")->addComponent<game::HighscoreController>();
    board->height = 58;
    board->rowPrefab = scoreRow;

    eng::GameObject* list = image(scene, "highscorePanel", s.canvas, {0, 20}, {1000, 1230}, "board");
    board->highscorePanel = list;
    board->viewContainer = widget(scene, "viewContainer", list, {0, 0}, {940, 1170});
    board->scoreUnit = scoreRow(*widget(scene, "template", list, {0, 0}, {940, 1170}));
    board->scoreUnit->gameObject().setActive(false);

    eng::GameObject* mine = image(scene, "ownRow", s.canvas, {0, -660}, {1000, 150}, "board");
    texts(s, mine, {0, 42}, {900, 50}, "You", "أنت", 34, kInk);
    board->playerUnit = scoreRow(*widget(scene, "ownPlace", mine, {0, -20}, {940, 62}));

    // child 2 the Arabic text, child 3 the English one
    eng::GameObject* loading = image(scene, "loadingPanel", s.canvas, {0, 80}, {900, 400}, "board");
    image(scene, "icon", loading, {0, 110}, {120, 120}, "item1");
    image(scene, "shine", loading, {0, 110}, {150, 150}, "", {1, 0.9f, 0.4f, 0.25f});
    label(scene, "arLoading", loading, {0, -60}, {820, 160}, "جار تحميل لوحة المتصدرين...", 54);
    label(scene, "enLoading", loading, {0, -60}, {820, 160}, "Loading the leaderboard...", 54);
    board->loadingPanel = loading;

    eng::GameObject* error = image(scene, "errorPanel", s.canvas, {0, 80}, {900, 400}, "board");
    image(scene, "icon", error, {0, 110}, {120, 120}, "lost_eye");
    texts(s, error, {0, -60}, {820, 200}, "The leaderboard could not be loaded. Try again later.",
          "تعذر تحميل لوحة المتصدرين. حاول مرة أخرى لاحقا.", 50, kInk);
    board->errorPanel = error;

    select(homeButton(s, &game::SceneController::HomeScreen), s);
}

void buildShopScreen(eng::Scene& scene) {
    placeholder(scene, "Shop", "المتجر", game::SceneType::NONE, &game::SceneController::ShopToHomeScreen);
}

void buildAgreementScreen(eng::Scene& scene) {
    eng::GameObject* canvas = scene.create("AgreementCanvas");
    canvas->addComponent<eng::Canvas>()->sortOrder = 70;
    fullScreen(scene, "veil", canvas)->addComponent<eng::Image>()->setColor({0.05f, 0.02f, 0.1f, 0.6f});
    image(scene, "card", canvas, {0, 0}, {900, 1000}, "panel");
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
