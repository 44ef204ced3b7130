/*
 * Builds the screens around the games, from splash to shop and Apple sign-in, and the pause and
 * agreement layers shown over other screens. A full screen starts with `screen`, which makes
 * controllers, canvas and event system and returns them in a Screen; the two layers make their own
 * canvas and event system and fill a Screen by hand. The builders create objects and wire them:
 * pointers go into controller fields, handlers into button and cancel events, timed steps into
 * animation clips. Order matters, because some children are found by index or name and later steps
 * use fields that earlier ones filled.
 */
#include "content/scenes/screens.h"

#include "content/prefabs/language_buttons.h"
#include "content/prefabs/localized.h"
#include "content/prefabs/replay_controls.h"
#include "content/prefabs/managers.h"
#include "content/prefabs/score_row.h"
#include "content/prefabs/sliders.h"
#include "content/prefabs/switch.h"
#include "content/prefabs/widgets.h"
#include "content/shop/items.h"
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
#include "game/localization/language_button.h"
#include "game/online/auth_controller.h"
#include "game/online/highscore_controller.h"
#include "game/online/main_menu.h"
#include "game/online/score_unit.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/independent_button.h"
#include "game/screens/scene_controller.h"
#include "game/screens/transition_controller.h"
#include "game/shop/inventory_manager.h"
#include "game/shop/shop_manager.h"
#include "game/shop/slot.h"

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
    // Null on the pause and agreement layers, which have no LevelController of their own.
    game::LevelController* level;
    eng::GameObject* canvas;
    eng::GameObject* controller = nullptr;  // carries the SceneController
    // Stays null, like `controller`, when a Screen is filled by hand with three values. `select`
    // checks for that; `homeButton` does not.
    eng::EventSystem* events = nullptr;
};

// `kind` is stored on the LevelController while the scene is still being built. The shop, the
// splash and the Apple screen pass NONE.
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
    // The qualified name picks the widget helper in the outer namespace, which takes the scene
    // first and the size before the art and the caption.
    return content::button(s.scene, name, parent, at, size, "button", text);
}

void select(eng::Button* first, Screen& s) {
    if (s.events) s.events->setSelected(first);
}

// The same call on the button's own object, through the component that handles it there.
template <class C>
void onClick(eng::Button* b, void (C::*handler)()) {
    // The component is added only when it is missing, so several handlers of one class can share
    // it. Callers also rely on it being there afterwards: the agreement screen sets a field on it,
    // and the pause buttons' clips call into it.
    if (!b->gameObject().getComponent<C>()) b->gameObject().addComponent<C>();
    b->onClick.add(eng::bind(b->gameObject(), handler));
}

// A screen's heading: the string table's text for `key`, `en` until the table is there.
eng::GameObject* title(Screen& s, const char* key, const char* en, float y) {
    return &localized(label(s.scene, "heading", s.canvas, {0, y}, {980, 200}, en, 110,
                            eng::TextAlignment::Center, kHeading),
                      key)
                ->gameObject();
}

// The way home at the foot of a screen, also on Escape or the pad's B.
eng::Button* homeButton(Screen& s, void (game::SceneController::*home)()) {
    eng::Button* back = button(s, "backBtn", s.canvas, {0, -800}, "Back", {400, 130});
    localized(back, "common.back");
    back->onClick.add(eng::bind(*s.controller, home));
    // Takes over Escape for the whole screen. A screen where Escape must first do something else,
    // as in the shop, has to bind its own back button instead.
    s.events->onCancel.add(eng::bind(*s.controller, home));
    return back;
}

}  // namespace

void buildFirstScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::NONE);
    title(s, "title.name", "Yumbler", 200);
    image(scene, "hero", s.canvas, {0, -250}, {420, 380}, "yumbler");
    // the splash stays a moment, then opens the title
    auto* a = s.canvas->addComponent<eng::Animator>();
    eng::AnimationClip splash(1.5, false);
    // The track finds its target by the name "hero", so the picture above must keep that name. It
    // grows from 0.6 to 1.1, settles at 1 after 0.8 seconds and then stands still for the
    // remaining 0.7.
    splash.track("hero").scale(0, {0.6f, 0.6f}).scale(0.5, {1.1f, 1.1f}).scale(0.8, {1, 1});
    // The 1 is the argument passed to LoadCertainScene: the build index of the scene to open. The
    // event is placed at the clip's full length of 1.5 seconds, so a longer splash needs both
    // numbers changed.
    splash.addEvent(1.5, &Hooks::LoadCertainScene, 1, "LoadCertainScene");
    a->addState("splash", splash);
    // The event above calls a Hooks method on the animator's object, so the component has to sit
    // on the canvas too.
    s.canvas->addComponent<Hooks>();
}

void buildTitleScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::TITLESCREEN);
    scene.create("AuthController")->addComponent<game::AuthController>();  // signs in once per run
    title(s, "title.name", "Yumbler", 600);
    image(scene, "hero", s.canvas, {0, 250}, {380, 340}, "yumbler");

    // the start button sits on child 1 of its animated holder
    eng::GameObject* holder = widget(scene, "startBtn", s.canvas, {0, -120}, {640, 200});
    // Made before the button so that it becomes child 0 and the button child 1. Another child put
    // in ahead of them would shift that index.
    image(scene, "glow", holder, {0, 0}, {640, 200}, "glow", {1, 0.9f, 0.4f, 0.55f});
    eng::Button* start = button(s, "start", holder, {0, 0}, "Play", {600, 180});
    localized(start, "common.play");
    onClick(start, &Buttons::StartGame);
    auto* pulse = holder->addComponent<eng::Animator>();
    eng::AnimationClip breathe(1.6, true);
    // Only the glow is scaled; the button keeps its size. At 0.8 seconds the glow measures 691 by
    // 230 behind a button of 600 by 180, so about 45 shows at each side and 25 above and below.
    // The first and last keys are equal, which keeps the loop from jumping.
    breathe.track("glow").scale(0, {1, 1}).scale(0.8, {1.08f, 1.15f}).scale(1.6, {1, 1});
    pulse->addState("breathe", breathe);
    // The LevelController gets the holder's animator here, not the button inside it.
    s.level->startBtn = pulse;

    eng::Button* shop = button(s, "shopBtn", s.canvas, {-260, -400}, "Shop", {460, 140});
    localized(shop, "title.shop");
    shop->onClick.add(eng::bind(*s.controller, &game::SceneController::ShopScreen));
    eng::Button* settings = button(s, "settingsBtn", s.canvas, {260, -400}, "Settings", {460, 140});
    localized(settings, "title.settings");
    settings->onClick.add(eng::bind(*s.controller, &game::SceneController::SettingScreen));
    eng::Button* board =
        button(s, "leaderboardBtn", s.canvas, {0, -600}, "Leaderboard", {560, 140});
    localized(board, "title.leaderboard");
    board->onClick.add(eng::bind(*s.controller, &game::SceneController::HighscoreScreen));

    // the opening mask fades once per run
    eng::GameObject* mask = fullScreen(scene, "titleScreenTransitionBG", s.canvas);
    mask->addComponent<eng::Image>()->setColor({1, 0.55f, 0.12f, 1});
    // The clip's two closing events call one method of Buttons and one of Hooks, and both are
    // looked up on the mask itself, so it needs both components.
    mask->addComponent<Buttons>();
    mask->addComponent<Hooks>();
    auto* fade = mask->addComponent<eng::Animator>();
    eng::AnimationClip clear(0.8, false);
    // Fades from opaque to clear over the clip's whole length; the two events wait for the same
    // 0.8 seconds, so the mask is not switched off while it can still be seen.
    clear.track().alpha(0, 1).alpha(0.8, 0);
    clear.addEvent(0.8, &Buttons::DisableTitleScreenMask, "DisableTitleScreenMask");
    clear.addEvent(0.8, &Hooks::DisableObject, "DisableObject");
    fade->addState("clear", clear);
    s.level->titleScreenTransitionBG = mask;
    // The start button takes the selection, although the mask was added to the canvas after it.
    select(start, s);
}

void buildModeSelection(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::SELECTSCREEN);
    title(s, "modes.heading", "Choose a game", 720);
    // One row a card. `name` is more than a label: `endless` is worked out from it below.
    struct Mode {
        const char* name;
        const char* key;
        const char* en;
        float y;
        const char* art;
    };
    eng::Button* first = nullptr;
    for (const Mode& m :
         {Mode{"vivureVorira", "modes.zurezaZozezi", "Zureza Zozezi", 250, "item1"},
          Mode{"vivarIzozi", "modes.dodozUdozi", "Dodoz Udozi", -250, "lucky_amulet"}}) {
        eng::GameObject* card = image(scene, m.name, s.canvas, {0, m.y}, {800, 380}, "panel");
        // The card is an image turned into a button by hand, so it sets the tag itself. The
        // agreement screen takes this tag away from its own buttons to keep them usable while
        // those underneath are not.
        card->setTag("Button");
        image(scene, "icon", card, {-250, 0}, {220, 220}, m.art);
        localized(label(scene, "caption", card, {100, 0}, {500, 200}, m.en, 72,
                        eng::TextAlignment::Center, kInk),
                  m.key);
        auto* b = card->addComponent<eng::Button>();
        auto* a = card->addComponent<eng::Animator>();
        eng::AnimationClip rest(0.1, false), lit(0.2, false);
        rest.track().scale(0, {1, 1});
        // Grows by 6 percent in 0.2 seconds: a card of 800 by 380 reaches about 848 by 403, still
        // well clear of the other one, 120 away.
        lit.track().scale(0, {1, 1}).scale(0.2, {1.06f, 1.06f});
        a->addBool("selected");
        a->addState("rest", rest);
        a->addState("lit", lit);
        a->addTransition({.from = "rest", .to = "lit", .when = {{"selected", true}}});
        a->addTransition({.from = "lit", .to = "rest", .when = {{"selected", false}}});
        // Has to come before the click handlers below: the one for the difficulty looks the
        // component up at once and keeps a Ref to it. Added later, the Ref would be empty and the
        // click would do nothing.
        card->addComponent<Hooks>();
        // True for the first card only. It decides three things: which LevelController field gets
        // the animator, what the click does and which animation the press starts.
        const bool endless = std::string(m.name) == "vivureVorira";
        (endless ? s.level->vivureVorira : s.level->vivarIzozi) = a;
        // Zureza Zozezi slides straight into its game; Dodoz Udozi asks for a difficulty first
        if (endless)
            b->onClick.add(eng::bind(*card, &Hooks::TransitionToVivureVorira));
        else
            b->onClick.add([hooks = eng::Ref<Hooks>(card->getComponent<Hooks>())] {
                // A literal build index, which must match the one the difficulty screen is
                // registered under.
                if (hooks) hooks->LoadCertainScene(3);  // the difficulty screen
            });
        b->onPress.add(eng::bind(s.level->gameObject(),
                                 endless ? &game::LevelController::VivureVoriraAnimation
                                         : &game::LevelController::VivarIzoziAnimation));
        if (!first) first = b;
    }
    watchBestButtons(scene, s.canvas);
    eng::Button* back = button(s, "backBtn", s.canvas, {0, -720}, "Back", {400, 130});
    localized(back, "common.back");
    onClick(back, &Buttons::Back);
    s.events->onCancel.add(eng::bind(back->gameObject(), &Buttons::Back));  // Escape, the pad's B
    auto* transition =
        scene.create("TransitionController")->addComponent<game::TransitionController>();
    // The TransitionController is made first because the sliders take it by reference. The last
    // argument makes the end of the slide-in start the game that the first card leads to.
    sliders(scene, *transition, false, SlideInEnd::StartVivureVorira);
    select(first, s);
}

void buildPauseScreen(eng::Scene& scene) {
    eng::GameObject* canvas = scene.create("PauseCanvas");
    // Ranks above a canvas left at the default order and below the agreement layer, which uses 70.
    canvas->addComponent<eng::Canvas>()->sortOrder = 60;
    eng::GameObject* veil = fullScreen(scene, "veil", canvas);
    veil->addComponent<eng::Image>()->setColor({0.05f, 0.02f, 0.1f, 0.6f});
    image(scene, "card", canvas, {0, -20}, {800, 1000}, "panel_tall");
    localized(label(scene, "paused", canvas, {0, 320}, {700, 140}, "Paused", 96), "pause.title");
    Screen s{scene, nullptr, canvas};
    // each button first plays its press, in real time since the game stands still, and the
    // press ends in the step itself
    struct Step {
        const char* name;
        const char* key;
        const char* text;
        float y;
        // Called on the click itself, before the animation has run; `act` below is called from the
        // clip 0.25 seconds in.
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
        // Must stay ahead of the first press: it adds the Buttons component that the clip's event
        // calls as well.
        onClick(b, st.click);
        auto* a = b->gameObject().addComponent<eng::Animator>();
        a->updateMode = eng::AnimatorUpdate::RealTime;
        eng::AnimationClip rest(0.1, false), press(0.25, false);
        rest.track().scale(0, {1, 1});
        // Dips to 0.9 at 0.12 seconds and is back at 1 at 0.25, the moment the event fires.
        press.track().scale(0, {1, 1}).scale(0.12, {0.9f, 0.9f}).scale(0.25, {1, 1});
        press.addEvent(0.25, st.act);
        a->addTrigger(st.trigger);
        a->addState("rest", rest);
        a->addState("press", press);
        // Names no source state, unlike the transition below, which leaves `press` alone once its
        // clip has run out.
        a->addTransition({.to = "press", .when = {{st.trigger}}});
        a->addTransition({.from = "press", .to = "rest", .hasExitTime = true});
        if (!first) first = b;
    }
    eng::GameObject* events = scene.create("EventSystem");
    auto* es = events->addComponent<eng::EventSystem>();
    // `first` is the button of the first table row, Resume, so confirming right away carries on
    // with the game.
    es->setSelected(first);
    // Escape or the pad's B carries on playing
    es->onCancel.add([] {
        if (game::SceneController* scenes = game::SceneController::instance.get())
            scenes->HidePauseScreen();
    });
    events->addComponent<eng::InputModule>();
}

// The five switches, each with its caption from the string tables; the leaderboard switch
// follows the network switch. Arabic puts the captions on the right and the switches on the left.
void settingsSwitches(Screen& s, game::LanguageButton& languages) {
    using Type = game::ToggleOption::Type;
    struct Row {
        Type type;
        const char* name;
        // A pointer to a LevelController member: it lets the loop store each new switch in its own
        // field, so that a row of the table says everything about a switch.
        eng::Ref<game::ToggleOption> game::LevelController::*field;
        const char* key;
        const char* en;
    };
    const Row rows[] = {
        {Type::SOUND, "soundButton", &game::LevelController::soundButton, "settings.sound",
         "Sound"},
        {Type::TUTORIAL, "tutorialButton", &game::LevelController::tutorialButton,
         "settings.tutorial", "Tutorial"},
        {Type::NETWORK, "networkButton", &game::LevelController::networkButton,
         "settings.networkSwitch", "Online features"},
        {Type::POSTDATA, "postButton", &game::LevelController::postButton, "settings.leaderboard",
         "Show me on the leaderboard"},
        {Type::PARENTAL_GATE, "parentalButton", &game::LevelController::parentalButton,
         "settings.parentalGate", "Parental gate"},
    };
    eng::GameObject* card = image(s.scene, "switches", s.canvas, {0, 300}, {1000, 660}, "board");
    // Five rows at steps of 125 run 250, 125, 0, -125, -250. With rows 120 high they reach from
    // 310 to -310 inside a card that ends at 330 and -330. A sixth row would land at -375, off the
    // card, so adding one means changing the step or the card.
    float y = 250;
    for (const Row& r : rows) {
        eng::GameObject* line =
            widget(s.scene, std::string(r.name) + "Row", card, {0, y}, {920, 120});
        eng::TextLabel* caption = localized(label(s.scene, "caption", line, {-210, 0}, {480, 115},
                                                  r.en, 44, eng::TextAlignment::Left, kInk),
                                            r.key);
        s.level->*r.field = settingsSwitch(s.scene, r.name, line, {250, 0}, r.type);
        // Caption and switch go into the list as a pair, since they trade sides together; with
        // just one of them listed, the two would end up on the same side.
        languages.mirrored.push_back(&caption->gameObject());
        languages.mirrored.push_back(&(s.level->*r.field)->gameObject());
        y -= 125;
    }
    // Works only after the loop, which fills `networkButton` and `postButton`. Both are used
    // unchecked, so their rows have to stay in the table.
    game::ToggleOption* network = s.level->networkButton.get();
    network->butoonsToDisable.push_back(s.level->postButton->toggleButton);
    s.level->networkFeaturesBtn = network;
}

void buildSettingsScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::SETTING);
    title(s, "settings.title", "Settings", 720);
    // The language buttons are made first because the switches register themselves in their
    // `mirrored` list.
    settingsSwitches(s, *languageButtons(scene, s.canvas));
    // The sound switch exists only once the line above has run. Its Button is looked up on the
    // switch's own object.
    select(s.level->soundButton->gameObject().getComponent<eng::Button>(), s);
    homeButton(s, &game::SceneController::SettingToHomeScreen);
}

// The leaderboard: up to 20 rows copied from the template into the list, the player's own row
// below it, and the loading and error panels in both languages.
void buildLeaderboardScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::HIGHSCORE);
    title(s, "leaderboard.title", "Leaderboard", 720);
    auto* board = scene.create("HighscoreController")->addComponent<game::HighscoreController>();
    // Twenty rows of 58 come to 1160, which just fits the container's height of 1170. A taller row
    // needs a taller list or fewer rows.
    board->height = 58;
    // Hands over the function itself, uncalled, so the controller can build further rows the same
    // way as the template and the player's own row below.
    board->rowPrefab = scoreRow;

    eng::GameObject* list =
        image(scene, "highscorePanel", s.canvas, {0, 20}, {1000, 1230}, "board");
    board->highscorePanel = list;
    board->viewContainer = widget(scene, "viewContainer", list, {0, 0}, {940, 1170});
    board->scoreUnit = scoreRow(*widget(scene, "template", list, {0, 0}, {940, 1170}));
    // The template sits in the list beside the container, not in it, and is switched off so that
    // it does not show as a row of its own.
    board->scoreUnit->gameObject().setActive(false);

    eng::GameObject* mine = image(scene, "ownRow", s.canvas, {0, -660}, {1000, 150}, "board");
    localized(
        label(scene, "you", mine, {0, 42}, {900, 50}, "You", 34, eng::TextAlignment::Center, kInk),
        "leaderboard.you");
    board->playerUnit = scoreRow(*widget(scene, "ownPlace", mine, {0, -20}, {940, 62}));

    // child 2 the Arabic text, child 3 the English one
    eng::GameObject* loading = image(scene, "loadingPanel", s.canvas, {0, 80}, {900, 400}, "board");
    // Icon and shine take the places of children 0 and 1, so that the texts come out as 2 and 3.
    // The two texts lie on exactly the same spot, so no more than one of them should be visible at
    // a time.
    image(scene, "icon", loading, {0, 110}, {120, 120}, "item1");
    image(scene, "shine", loading, {0, 110}, {150, 150}, "", {1, 0.9f, 0.4f, 0.25f});
    localized(
        label(scene, "arLoading", loading, {0, -60}, {820, 160}, "جارٍ تحميل لوحة المتصدرين...", 54),
        "leaderboard.loading");
    localized(
        label(scene, "enLoading", loading, {0, -60}, {820, 160}, "Loading the leaderboard...", 54),
        "leaderboard.loading");
    board->loadingPanel = loading;

    // Covers the same area as the loading panel. Both are left switched on here; the controller
    // gets pointers to both.
    eng::GameObject* error = image(scene, "errorPanel", s.canvas, {0, 80}, {900, 400}, "board");
    image(scene, "icon", error, {0, 110}, {120, 120}, "lost_eye");
    localized(label(scene, "text", error, {0, -60}, {820, 200},
                    "The leaderboard could not be loaded. Try again later.", 50,
                    eng::TextAlignment::Center, kInk),
              "leaderboard.error");
    board->errorPanel = error;

    select(homeButton(s, &game::SceneController::HomeScreen), s);
}

namespace {

// An animator that shows its object's children one at a time: `trigger` shows the named one
// for a while (or, with no duration, until the next trigger), the rest of the time none.
eng::Animator* popOver(eng::GameObject* o,
                       std::initializer_list<std::pair<const char*, const char*>> shows,
                       double seconds) {
    // Builds one state for each pair plus a shared "hidden" state. A trigger leads to its child's
    // state, which falls back to "hidden" when its clip of `seconds` ends. The child names double
    // as state names and track targets, so they must be unique and must match the objects under
    // `o`.
    auto* a = o->addComponent<eng::Animator>();
    eng::AnimationClip hidden(0.1, false);
    // Puts the object back to full size, whatever point of the pop the shown clip was left at.
    hidden.track().scale(0, {1, 1});
    for (auto [trigger, child] : shows) hidden.track(child).active(0, false);
    a->addState("hidden", hidden);
    for (auto [trigger, child] : shows) {
        eng::AnimationClip shown(seconds, false);
        // Each clip switches all the listed children, not just its own, so one message can replace
        // another directly. With "item_trigger", itemBox goes on and moneyBox off in the same
        // step. The std::string compares the text and not the pointers.
        for (auto [t, other] : shows) shown.track(other).active(0, std::string(other) == child);
        // The pop is over at 0.25 seconds and the child then stands still, so `seconds` should be
        // longer than that.
        shown.track().scale(0, {0.7f, 0.7f}).scale(0.15, {1.05f, 1.05f}).scale(0.25, {1, 1});
        a->addTrigger(trigger);
        a->addState(child, shown);
        a->addTransition({.to = child, .when = {{trigger}}});
        a->addTransition({.from = child, .to = "hidden", .hasExitTime = true});
    }
    return a;
}

// The item panel pops up on "item_appear" and shrinks away on "item_disappear"; closed, its
// veil and card are put away.
eng::Animator* itemPanelMotion(eng::GameObject* panel) {
    auto* a = panel->addComponent<eng::Animator>();
    eng::AnimationClip closed(0.1, false), appear(0.25, false), disappear(0.2, false);
    // The parts are switched, not the panel: the animator lives on the panel, which has to stay
    // active to receive the next "item_appear".
    for (const char* part : {"veil", "card"}) {
        closed.track(part).active(0, false);
        appear.track(part).active(0, true);
    }
    appear.track().scale(0, {0.6f, 0.6f}).scale(0.15, {1.05f, 1.05f}).scale(0.25, {1, 1});
    // Does not touch the parts' active state, so they are still visible while they shrink. They go
    // off only when "closed" follows 0.2 seconds later. The scale left at 0.6 does no harm, as
    // "appear" starts from 0.6 as well.
    disappear.track().scale(0, {1, 1}).scale(0.2, {0.6f, 0.6f});
    a->addTrigger("item_appear");
    a->addTrigger("item_disappear");
    a->addState("closed", closed);  // until the first "item_appear"
    // The shop's Escape handler compares the current state with this name, so renaming it here
    // alone would make Escape leave the shop with the panel open.
    a->addState("appear", appear);
    a->addState("disappear", disappear);
    a->addTransition({.to = "appear", .when = {{"item_appear"}}});
    a->addTransition({.to = "disappear", .when = {{"item_disappear"}}});
    a->addTransition({.from = "disappear", .to = "closed", .hasExitTime = true});
    return a;
}

// A count of the player's: a small picture and the number beside it.
eng::TextLabel* countBadge(Screen& s, const char* name, eng::Vec2 at, const char* art) {
    // Only the label is returned, for the ShopManager to write the number into. The picture ends
    // 20 left of the middle and the label begins 15 left of it, so the two do not overlap.
    eng::GameObject* box = widget(s.scene, name, s.canvas, at, {280, 120});
    image(s.scene, "icon", box, {-70, 0}, {100, 100}, art);
    return label(s.scene, "count", box, {50, 0}, {130, 110}, "0", 72, eng::TextAlignment::Left,
                 kInk);
}

}  // namespace

void buildShopScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::NONE);
    title(s, "shop.title", "Shop", 760);
    // The registry's wrapper runs buildManagers on this scene before this builder, which is why
    // the managers are looked for among its roots. If the root or its GameManager is not found,
    // `audioController` is simply left as it is.
    eng::GameObject* managers = nullptr;
    for (const auto& root : scene.roots())
        if (root->name() == "Managers") managers = root.get();
    auto* shop = scene.create("ShopManager")->addComponent<game::ShopManager>();
    if (managers)
        if (auto* gm = managers->getComponentInChildren<game::GameManager>())
            shop->audioController = gm->_audio;

    // what the player has: coins, then the three items
    eng::GameObject* wallet = image(scene, "wallet", s.canvas, {-160, 590}, {520, 150}, "panel");
    image(scene, "coin", wallet, {-120, 0}, {110, 110}, "coin");
    shop->coinText = label(scene, "coinText", wallet, {60, 0}, {220, 120}, "0", 84,
                           eng::TextAlignment::Left, kInk);
    // The three counts stand at x = -330, 0 and 330, the same columns as the slots below, and in
    // the same order as `items`. Reordering one means reordering the other.
    shop->yumblerFruitText = countBadge(s, "yumblerFruits", {-330, 430}, "item1");
    shop->cruncherFruitText = countBadge(s, "cruncherFruits", {0, 430}, "doredero");
    shop->amuletGoldenText = countBadge(s, "luckyAmulets", {330, 430}, "lucky_amulet");

    // the shelf: a slot a kind of item, each opening the item panel
    localized(label(scene, "hint", s.canvas, {0, 270}, {960, 100}, "Tap an item to see it", 52,
                    eng::TextAlignment::Center, kInk),
              "shop.hint");
    auto* inventory = scene.create("InventoryManager")->addComponent<game::InventoryManager>();
    const game::Item* items[] = {&yumblerFruitItem(), &cruncherFruitItem(), &luckyAmuletItem()};
    std::vector<eng::Button*> slotButtons;
    // The count is written out, so it has to change along with `items`, and the x formula with it:
    // i = 0, 1, 2 gives -330, 0, 330.
    for (int i = 0; i < 3; ++i) {
        const float x = -330.f + 330.f * float(i);
        image(scene, "frame" + std::to_string(i), s.canvas, {x, 40}, {300, 300}, "panel");
        eng::Button* b =
            content::button(scene, "slot" + std::to_string(i), s.canvas, {x, 40}, {220, 220}, "");
        // The Slot goes on the button's own object, where the click handlers added further down
        // look it up again.
        auto* slot = b->gameObject().addComponent<game::Slot>();
        slot->item = items[i];
        inventory->slots.push_back(slot);
        slotButtons.push_back(b);
        // A child of the button, so its position counts from there: 150 below a button at 40 is
        // -110, the lower edge of the frame.
        label(scene, "price", &b->gameObject(), {0, -150}, {220, 70},
              std::to_string(items[i]->price), 56, eng::TextAlignment::Center, kInk);
    }
    // Not made with `homeButton`, because that would also bind Escape to leaving at once, and here
    // Escape has to close an open panel first.
    eng::Button* back = button(s, "backBtn", s.canvas, {0, -760}, "Back", {400, 130});
    localized(back, "common.back");
    back->onClick.add(eng::bind(*s.controller, &game::SceneController::ShopToHomeScreen));

    // the item panel: picture, name, description, price and the two answers
    eng::GameObject* panel = widget(scene, "itemPanel", s.canvas, {0, 0}, {1080, 1920});
    fullScreen(scene, "veil", panel)
        ->addComponent<eng::Image>()
        ->setColor({0.05f, 0.02f, 0.1f, 0.55f});
    eng::GameObject* card = image(scene, "card", panel, {0, 0}, {900, 1100}, "panel");
    // `image` returns the object, but the shop needs the Image component on it to change the
    // picture; the price icon is handled the same way.
    shop->icon =
        image(scene, "icon", card, {0, 330}, {280, 280}, "item1")->getComponent<eng::Image>();
    shop->itemName = label(scene, "itemName", card, {0, 140}, {800, 110}, "", 76,
                           eng::TextAlignment::Center, kInk);
    shop->description = label(scene, "description", card, {0, -40}, {760, 240}, "", 50,
                              eng::TextAlignment::Left, kInk);
    eng::GameObject* cost = widget(scene, "cost", card, {0, -220}, {400, 110});
    shop->priceIcon = image(scene, "priceIcon", cost, {-70, 0}, {90, 90}, "fruit_yellow")
                          ->getComponent<eng::Image>();
    shop->price =
        label(scene, "price", cost, {60, 0}, {160, 110}, "0", 76, eng::TextAlignment::Left, kInk);
    eng::Button* buy = button(s, "buyBtn", card, {-200, -420}, "Buy", {360, 140});
    localized(buy, "shop.buy");
    buy->onClick.add(eng::bind(shop->gameObject(), &game::ShopManager::OnBuyItem));
    eng::Button* close = button(s, "closeBtn", card, {200, -420}, "Close", {360, 140});
    localized(close, "shop.close");
    close->onClick.add(eng::bind(shop->gameObject(), &game::ShopManager::HideItemPanel));
    // the selection goes back to the slot the panel showed
    close->onClick.add([shop = eng::Ref(shop), events = eng::Ref(s.events)] {
        // Runs as a second listener beside HideItemPanel. Without a slot in `shop->slot` the
        // selection stays where it is.
        if (shop && shop->slot && events) events->setSelected(shop->slot->button.get());
    });
    // The veil and card have been made under these names by now, and the panel's clips address
    // them by name.
    shop->Panel = itemPanelMotion(panel);

    // the two refusals, over everything
    eng::GameObject* boxes = widget(scene, "messagebox", s.canvas, {0, 0}, {900, 360});
    // The name in each row does three jobs: it names the object, decides whether the label becomes
    // `moneyText` or `itemText`, and has to match the child names given to popOver below.
    for (auto [name, key, text] :
         {std::tuple{"moneyBox", "shop.notEnoughCoins",
                     "Not enough coins yet: play a few more games!"},
          std::tuple{"itemBox", "shop.itemFull", "You have as many of these as you can carry."}}) {
        eng::GameObject* box = image(scene, name, boxes, {0, 0}, {900, 360}, "banner");
        auto* l = localized(label(scene, "text", box, {0, 0}, {780, 260}, text, 30,
                                  eng::TextAlignment::Center, kInk),
                            key,
                            false);  // the shop sets its spacing
        (std::string(name) == "moneyBox" ? shop->moneyText : shop->itemText) = l;
        // Starts switched off, just as the animator's "hidden" state keeps it between messages.
        box->setActive(false);
    }
    shop->messageboxAnimator =
        popOver(boxes, {{"money_trigger", "moneyBox"}, {"item_trigger", "itemBox"}}, 2.0);

    // A second loop, because the handlers need the buy button, which did not exist yet when the
    // slots were built. A click fills and opens the panel for its slot and then moves the
    // selection into it, so that keys and pad do not stay on the shelf behind the veil.
    for (eng::Button* b : slotButtons)
        b->onClick.add([shop = eng::Ref(shop),
                        slot = eng::Ref(b->gameObject().getComponent<game::Slot>()),
                        events = eng::Ref(s.events), buy = eng::Ref(buy)] {
            // The handler holds Refs instead of plain pointers and checks them on each click, so
            // it does nothing once the shop or the slot is gone.
            if (!shop || !slot) return;
            shop->ShowItemPanel(*slot);
            if (events && buy) events->setSelected(buy.get());
        });
    // Escape closes the panel, or leaves the shop
    s.events->onCancel.add(
        [shop = eng::Ref(shop),
         controller = eng::Ref(s.controller->getComponent<game::SceneController>())] {
            // Only the "appear" state counts as open. In "closed", and also during the 0.2 seconds
            // of "disappear", Escape leaves the shop, so pressing it twice quickly closes the
            // panel and goes home.
            if (shop && shop->Panel && shop->Panel->currentState() == "appear")
                shop->HideItemPanel();
            else if (controller)
                controller->ShopToHomeScreen();
        });
    select(slotButtons.front(), s);
}

// The Apple sign-in screen: a status line, the login panel (the sign-in button, or a message
// with a spinning fruit while it works) and the account panel once signed in.
void buildAppleSignInScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::NONE);
    title(s, "apple.title", "Apple account", 700);
    auto* menu = scene.create("MainMenu")->addComponent<game::MainMenu>();
    label(scene, "DisplayText", s.canvas, {0, 520}, {960, 100}, "", 44, eng::TextAlignment::Center,
          kInk);

    eng::GameObject* login = widget(scene, "LoginMenu", s.canvas, {0, 100}, {960, 600});
    eng::Button* signIn = button(s, "signInBtn", login, {0, 120}, "Sign in with Apple", {720, 150});
    localized(signIn, "apple.signIn");
    signIn->onClick.add(
        eng::bind(menu->gameObject(), &game::MainMenu::SignInWithAppleButtonPressed));
    eng::GameObject* loading = widget(scene, "loadingMessage", login, {0, -80}, {960, 120});
    // Filled by position, so these five values must keep the order of the LoginMenu fields. The
    // text is a child of the loading message and is hidden along with it, while the fruit hangs
    // directly on the login panel.
    menu->LoginMenu = {
        login, signIn, loading,
        label(scene, "text", loading, {0, 0}, {960, 120}, "", 56, eng::TextAlignment::Center, kInk),
        image(scene, "loadingIcon", login, {0, -240}, {120, 120}, "fruit_yellow")};

    eng::GameObject* account = image(scene, "GameMenu", s.canvas, {0, 100}, {900, 500}, "panel");
    localized(label(scene, "signedIn", account, {0, 120}, {820, 110}, "Signed in with Apple", 60,
                    eng::TextAlignment::Center, kInk),
              "apple.signedIn");
    localized(label(scene, "userIdCaption", account, {0, 10}, {820, 80}, "Apple user id", 44,
                    eng::TextAlignment::Center, kInk),
              "apple.userId");
    menu->GameMenu.parent = account;
    menu->GameMenu.appleUserIdText = label(scene, "appleUserId", account, {0, -90}, {820, 90}, "",
                                           44, eng::TextAlignment::Center, kInk);
    // Shares its centre with the login panel, so only one of the two should show. The screen
    // starts with the login panel on and this one off.
    account->setActive(false);

    eng::Button* back = button(s, "backBtn", s.canvas, {0, -700}, "Back", {400, 130});
    localized(back, "common.back");
    // Back and Escape both lead to the settings here, not to the title as on most screens made
    // with `homeButton`.
    back->onClick.add(eng::bind(*s.controller, &game::SceneController::SettingScreen));
    s.events->onCancel.add(eng::bind(*s.controller, &game::SceneController::SettingScreen));
    select(back, s);
}

void buildAgreementScreen(eng::Scene& scene) {
    eng::GameObject* canvas = scene.create("AgreementCanvas");
    // Higher than the pause screen's 60, so the question lies over that layer too.
    canvas->addComponent<eng::Canvas>()->sortOrder = 70;
    fullScreen(scene, "veil", canvas)
        ->addComponent<eng::Image>()
        ->setColor({0.05f, 0.02f, 0.1f, 0.6f});
    image(scene, "card", canvas, {0, 0}, {900, 1000}, "panel_tall");
    localized(
        label(scene, "question", canvas, {0, 200}, {780, 400},
              "Play online? Your best score goes on the leaderboard and your items are kept safe.",
              52),
        "agreement.question");
    // Only there for `button`, which needs no more than the scene; level, controller and events
    // stay null.
    Screen s{scene, nullptr, canvas};
    eng::Button* yes = button(s, "acceptBtn", canvas, {0, -160}, "Yes, play online", {760, 150});
    localized(yes, "agreement.accept");
    yes->gameObject().setTag("Untagged");  // stays usable while the screens underneath are not
    onClick(yes, &Buttons::AgreementButton);
    // `onClick` on the line before has just added the component, so the lookup finds it; in the
    // opposite order it would yield null. Both buttons call AgreementButton, and this flag is what
    // tells yes from no: the other button leaves `agree` at its default.
    yes->gameObject().getComponent<Buttons>()->agree = true;
    eng::Button* no = button(s, "declineBtn", canvas, {0, -360}, "Not now", {760, 150});
    localized(no, "agreement.decline");
    no->gameObject().setTag("Untagged");
    onClick(no, &Buttons::AgreementButton);
    eng::GameObject* events = scene.create("EventSystem");
    // The selection starts on yes. No cancel handler is added to this event system, so on this
    // layer an answer comes through one of the two buttons.
    events->addComponent<eng::EventSystem>()->setSelected(yes);
    events->addComponent<eng::InputModule>();
}

}  // namespace content
