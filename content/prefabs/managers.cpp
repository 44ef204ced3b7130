// The managers' root: central state, coin counter, saving indicator, overlays, gate and sounds.
#include "content/prefabs/managers.h"

#include "content/prefabs/localized.h"
#include "content/prefabs/parts.h"
#include "content/prefabs/save_notice.h"
#include "content/prefabs/widgets.h"
#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/core/engine.h"
#include "engine/draw/particle_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/world/audio.h"
#include "game/audio/audio_controller.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/core/parental_gate_control.h"
#include "game/localization/load_localization.h"
#include "game/localization/localization_manager.h"
#include "game/localization/mirror_in_arabic.h"
#include "game/online/db_manager.h"
#include "game/online/fb_manager.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/loading_panel.h"

namespace content {

namespace {

constexpr int kPoolSize = 8;
const char* const kNamedSounds[] = {"Finish Whistle", "Vectory", "Cash Register", "Item Clicked",
                                    "Disabled Button"};
const eng::Color kInk{0.25f, 0.13f, 0.02f, 1};
const eng::Color kWhite{1, 1, 1, 1};

// A clip that shows exactly one of the named children (or none) and holds it.
eng::AnimationClip showOnly(const std::vector<const char*>& children, const char* shown,
                            double length = 0.1) {
    eng::AnimationClip clip(length, false);
    for (const char* c : children) clip.track(c).active(0, shown && std::string(c) == shown);
    return clip;
}

// The coin counter: the count on a dark pill beside a coin (the pill does what a stroke under
// the text would, so the stroke is kept clear); its "trigger" plays a little pulse when coins
// are added.
eng::Animator* coinCounter(eng::Scene& scene, eng::GameObject* canvas, game::GameManager& gm) {
    eng::GameObject* box = widget(scene, "mainCoinsContainer", canvas, {330, 860}, {360, 110});
    image(scene, "pill", box, {-20, 0}, {250, 96}, "coin_pill");
    image(scene, "coin", box, {-120, 0}, {90, 90}, "coin");
    gm.mainCoinsTextStroke = label(scene, "mainCoinsTextStroke", box, {43, -3}, {220, 100}, "0", 64,
                                   eng::TextAlignment::Left, {0, 0, 0, 0});
    gm.mainCoinsText = label(scene, "mainCoinsText", box, {40, 0}, {220, 100}, "0", 64,
                             eng::TextAlignment::Left, {1, 0.85f, 0.2f, 1});
    auto* a = box->addComponent<eng::Animator>();
    eng::AnimationClip idle(0.1, false);
    idle.track().scale(0, {1, 1});
    // the coins that fly here land from 0.5 s on; the counter swells and credits them then
    eng::AnimationClip pulse(0.95, false);
    pulse.track().scale(0, {1, 1}).scale(0.55, {1, 1}).scale(0.7, {1.3f, 1.3f}).scale(0.95, {1, 1});
    pulse.addEvent(0.7, &game::ImplementFuncOnAnimation::AddCoinsAmount, "AddCoinsAmount");
    box->addComponent<game::ImplementFuncOnAnimation>()->_audio = gm._audio;
    a->addTrigger("trigger");
    a->addState("idle", idle);
    a->addState("pulse", pulse);
    a->addTransition({.to = "pulse", .when = {{"trigger"}}});
    a->addTransition({.from = "pulse", .to = "idle", .hasExitTime = true});
    return a;
}

// The saving indicator, one look per trigger: "save" shows that the upload is on its way,
// "exit_save" that it arrived (for a moment, then the indicator goes), "no_internet" and
// "error" what went wrong. A trigger repeated while its look shows is used up, so it cannot
// bring the look back later.
eng::Animator* savingIndicator(eng::Scene& scene, eng::GameObject* canvas) {
    eng::GameObject* box = widget(scene, "savingContainer", canvas, {-300, 860}, {420, 100});
    const struct Look {
        const char* name;
        const char* text;
        const char* key;
        eng::Color colour;
    } looks[] = {{"saving", "Saving...", "saving.saving", {1, 0.62f, 0.15f, 1}},
                 {"saved", "Saved", "saving.saved", {0.3f, 0.72f, 0.3f, 1}},
                 {"noInternet", "No internet", "saving.noInternet", {0.5f, 0.48f, 0.5f, 1}},
                 {"error", "Could not save", "saving.error", {0.86f, 0.25f, 0.2f, 1}}};
    std::vector<const char*> all;
    for (const Look& l : looks) {
        eng::GameObject* pill =
            image(scene, l.name, box, {0, 0}, {420, 100}, "switch_track", l.colour);
        localized(label(scene, "text", pill, {0, 0}, {380, 90}, l.text, 44,
                        eng::TextAlignment::Center, kWhite),
                  l.key);
        all.push_back(l.name);
    }
    auto* a = box->addComponent<eng::Animator>();
    a->addState("hidden", showOnly(all, nullptr));
    a->addState("saving", showOnly(all, "saving"));
    a->addState("saved", showOnly(all, "saved", 1.3));
    a->addState("noInternet", showOnly(all, "noInternet"));
    a->addState("error", showOnly(all, "error"));
    const std::pair<const char*, const char*> triggers[] = {{"save", "saving"},
                                                            {"exit_save", "saved"},
                                                            {"no_internet", "noInternet"},
                                                            {"error", "error"}};
    for (auto [trigger, state] : triggers) {
        a->addTrigger(trigger);
        a->addTransition({.to = state, .when = {{trigger}}});
        a->addTransition({.from = state, .to = state, .when = {{trigger}}});
    }
    a->addTransition({.from = "saved", .to = "hidden", .hasExitTime = true});
    return a;
}

// The loading overlay: a veil with its English caption at child 1 and Arabic at child 2.
eng::Animator* loadingOverlay(eng::Scene& scene, eng::GameObject* canvas) {
    eng::GameObject* panel = fullScreen(scene, "loadingPanel", canvas);
    eng::GameObject* veil = fullScreen(scene, "veil", panel);
    veil->addComponent<eng::Image>()->setColor({0.1f, 0.05f, 0.2f, 0.85f});
    localized(label(scene, "enCaption", panel, {0, 0}, {900, 120}, "Loading your progress", 64,
                    eng::TextAlignment::Center, kWhite),
              "loading.caption");
    localized(label(scene, "arCaption", panel, {0, 0}, {900, 120}, "Loading your progress", 64,
                    eng::TextAlignment::Center, kWhite),
              "loading.caption");
    // the waiting toy: dots that count, and fruit that pop up to be tapped while the toy is on
    auto* toy = panel->addComponent<game::LoadingPanel>();
    toy->enDots = label(scene, "enDots", panel, {260, 0}, {200, 120}, "", 72,
                        eng::TextAlignment::Left, kWhite);
    toy->arDots = label(scene, "arDots", panel, {-260, 0}, {200, 120}, "", 72,
                        eng::TextAlignment::Right, kWhite);
    const std::pair<eng::Ref<eng::GameObject> game::LoadingPanel::*, const char*> fruits[] = {
        {&game::LoadingPanel::apple, "item1"},
        {&game::LoadingPanel::watermelon, "item3"},
        {&game::LoadingPanel::banana, "item2"},
        {&game::LoadingPanel::mango, "fruit_yellow"}};
    for (const auto& [field, art] : fruits) {
        eng::GameObject* fruit = image(scene, art, panel, {0, -400}, {200, 200}, art);
        fruit->addComponent<eng::Button>()->onClick.add([toy = eng::Ref(toy), f = eng::Ref(fruit)] {
            if (toy && f) toy->FruitClick(*f);
        });
        fruit->setActive(false);
        toy->*field = fruit;
    }
    eng::GameObject* sparkle = scene.create("sparkle", panel);
    toy->particles = sparkle->addComponent<eng::ParticleSystem>();
    sparkle->addComponent<eng::ParticleRenderer>();
    if (auto* audio = eng::AudioSystem::of(scene.engine()))
        toy->yumble = {"yumble", audio->clip("eat"), 1.2f, 1};
    auto* a = panel->addComponent<eng::Animator>();
    eng::AnimationClip hidden(0.1, false), shown(0.3, false);
    // The captions' visibility per language belongs to the central state; the overlay only
    // fades them, with the veil.
    hidden.track("veil").active(0, false).alpha(0, 0);
    shown.track("veil").active(0, true).alpha(0, 0).alpha(0.3, 0.85f);
    for (const char* caption : {"enCaption", "arCaption", "enDots", "arDots"}) {
        hidden.track(caption).alpha(0, 0);
        shown.track(caption).alpha(0, 0).alpha(0.3, 1);
    }
    eng::AnimationClip held(0.1, false);
    held.track("veil").active(0, true).alpha(0, 0.85f);
    for (const char* caption : {"enCaption", "arCaption", "enDots", "arDots"})
        held.track(caption).alpha(0, 1);
    a->addState("hidden", hidden);
    a->addState("shown", shown);
    a->addState("held", held);
    for (const char* t : {"ar_appear", "en_appear", "disappear"}) a->addTrigger(t);
    // Both merges ask for the overlay; a second ask while it shows is used up, so it cannot
    // bring the overlay back after "disappear".
    for (const char* appear : {"ar_appear", "en_appear"}) {
        a->addTransition({.from = "hidden", .to = "shown", .when = {{appear}}});
        a->addTransition({.from = "shown", .to = "held", .when = {{appear}}});
        a->addTransition({.from = "held", .to = "held", .when = {{appear}}});
    }
    a->addTransition({.to = "hidden", .when = {{"disappear"}}});
    return a;
}

// The parental gate: child 0 is the card (question at child 1, the English and Arabic headings
// at children 2 and 3, the answer field at 4, what a wrong answer is told at 5); children 1 and
// 2 confirm and close; children 3 and 4 the English and Arabic hints.
game::ParentalGateControl* parentalGate(eng::Scene& scene, eng::GameObject* canvas) {
    eng::GameObject* gateObject = fullScreen(scene, "parentalGateControl", canvas);
    gateObject->addComponent<eng::Image>()->setColor(
        {0.05f, 0.02f, 0.1f, 0.6f});  // dims the screen
    auto* gate = gateObject->addComponent<game::ParentalGateControl>();
    gateObject->addComponent<game::MirrorInArabic>();  // OK first in the reading direction
    eng::GameObject* card = image(scene, "card", gateObject, {0, 40}, {900, 1000}, "panel");
    image(scene, "icon", card, {0, 350}, {120, 120}, "fruit_red");
    gate->task = label(scene, "task", card, {0, 110}, {700, 120}, "", 80);
    localized(label(scene, "enHeading", card, {0, 240}, {800, 100}, "Grown-ups only: what is", 52),
              "gate.heading");
    localized(label(scene, "arHeading", card, {0, 240}, {800, 100}, "Grown-ups only: what is", 52),
              "gate.heading");
    // the answer box: a framed field the typed digits show in
    eng::GameObject* answer = image(scene, "answer", card, {0, -40}, {380, 130}, "score_bar");
    auto* field = answer->addComponent<eng::InputField>();
    field->characterLimit = 3;
    auto* shown = label(scene, "answerText", answer, {0, 0}, {340, 110}, "", 64);
    field->onValueChanged.add([shown = eng::Ref(shown)](const std::string& typed) {
        if (shown) shown->setText(typed);
    });
    eng::TextLabel* wrong = label(scene, "wrongNote", card, {0, -150}, {820, 76},
                                  "That's not right. Try this one!", 40,
                                  eng::TextAlignment::Center, {0.62f, 0.08f, 0.05f, 1});
    localized(wrong, "gate.wrong");
    gate->wrongNote = &wrong->gameObject();
    wrong->gameObject().setActive(false);

    eng::GameObject* confirm =
        image(scene, "confirm", gateObject, {-190, -220}, {320, 130}, "button");
    gate->answer = field;
    gate->confirm = confirm->addComponent<eng::Button>();
    gate->confirm->onClick.add([gate = eng::Ref(gate), field = eng::Ref(field)] {
        if (gate && field) gate->CheckAnswer(field->text());
    });
    localized(label(scene, "ok", confirm, {0, 0}, {280, 110}, "OK", 56, eng::TextAlignment::Center,
                    kWhite),
              "common.ok");
    eng::GameObject* close = image(scene, "close", gateObject, {190, -220}, {320, 130}, "button");
    close->addComponent<eng::Button>()->onClick.add([gate = eng::Ref(gate)] {
        if (gate) gate->Close();
    });
    label(scene, "x", close, {0, 0}, {280, 110}, "X", 56, eng::TextAlignment::Center, kWhite);
    for (const char* hint : {"enHint", "arHint"})
        localized(label(scene, hint, gateObject, {0, -335}, {820, 80}, "Ask a parent to answer", 42,
                        eng::TextAlignment::Center, kInk),
                  "gate.hint");
    gateObject->setActive(false);
    return gate;
}

void soundPool(eng::Scene& scene, eng::GameObject* root, game::GameManager& gm) {
    eng::GameObject* pool = scene.create("SoundManager", root);
    auto* manager = pool->addComponent<game::SoundManager>();
    for (int i = 0; i < kPoolSize; ++i)
        manager->sources.push_back(
            scene.create("source" + std::to_string(i), pool)->addComponent<eng::AudioSource>());
    auto* named = scene.create("AudioController", root)->addComponent<game::AudioController>();
    for (const char* name : kNamedSounds) named->sounds.push_back(sound(scene, name));
    gm._audio = named;
}

}  // namespace

eng::GameObject* buildManagers(eng::Scene& scene) {
    eng::GameObject* root = scene.create("Managers");
    root->addComponent<game::ManagersContainer>();
    auto* gm = scene.create("GameManager", root)->addComponent<game::GameManager>();
    scene.create("LocalizationManager", root)->addComponent<game::LocalizationManager>();
    soundPool(scene, root, *gm);
    scene.create("DBManager", root)->addComponent<game::DBManager>();
    scene.create("FBManager", root)->addComponent<game::FBManager>();

    eng::GameObject* canvas = scene.create("ManagersCanvas", root);
    canvas->addComponent<eng::Canvas>()->sortOrder = 100;  // above every screen
    // the coin counter stands among the screens' own widgets, so the pop-ups over a screen
    // (pause, tutorial, agreement) and the gate dim it with the rest
    eng::GameObject* coins = scene.create("CoinsCanvas", root);
    coins->addComponent<eng::Canvas>()->sortOrder = 30;
    gm->mainCoinsContainer = coinCounter(scene, coins, *gm);
    gm->savingContainer = savingIndicator(scene, canvas);
    gm->loadingPanel = loadingOverlay(scene, canvas);
    eng::GameObject* block = fullScreen(scene, "blockPanel", canvas);
    block->addComponent<eng::Image>()->setColor({0, 0, 0, 0.35f});  // swallows every press
    gm->blockPanel = block;
    gm->parentalGateControl = parentalGate(scene, canvas);
    saveNotice(scene, canvas);
    // after the central state, so the table follows the saved language
    scene.create("LoadLocalization")->addComponent<game::LoadLocalization>();
    return root;
}

}  // namespace content
