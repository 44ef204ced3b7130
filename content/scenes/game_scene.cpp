#include "content/scenes/game_scene.h"

#include "content/prefabs/managers.h"
#include "content/prefabs/widgets.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_module.h"
#include "engine/ui/slider.h"
#include "engine/world/audio.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/start_text.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/transition_controller.h"

namespace content {

namespace {

const eng::Color kWhite{1, 1, 1, 1};

// A start prompt: a card that starts the game when it is pressed. Hidden until the screen
// shows it.
eng::GameObject* startPrompt(eng::Scene& scene, const char* name, eng::GameObject* canvas,
                             const char* text) {
    eng::GameObject* o = image(scene, name, canvas, {0, 0}, {820, 260}, "button");
    o->setTag("Button");
    auto* button = o->addComponent<eng::Button>();
    button->onClick.add(eng::bind(*o, &game::StartText::StartGame));
    button->onClick.add(eng::bind(*o, &game::ImplementFuncOnAnimation::DisableObject));
    o->addComponent<game::ImplementFuncOnAnimation>();
    auto* prompt = o->addComponent<game::StartText>();
    prompt->startSound._name = "Start Prompt";
    if (auto* audio = eng::AudioSystem::of(scene.engine()))
        prompt->startSound.clip = audio->clip("Start Prompt");
    label(scene, "text", o, {0, 0}, {780, 220}, text, 72, eng::TextAlignment::Center, kWhite);
    o->setActive(false);
    return o;
}

// The canvas that covers the screen when it opens and slides away, handing over to the game
// as it leaves; and the one that slides in over the screen when the player leaves it.
void sliders(eng::Scene& scene, game::TransitionController& transition) {
    eng::GameObject* canvas = scene.create("SliderCanvas");
    canvas->addComponent<eng::Canvas>()->sortOrder = 50;

    eng::GameObject* out = fullScreen(scene, "canvasSliderOut", canvas);
    out->addComponent<eng::Image>()->setColor({1, 0.55f, 0.12f, 1});
    out->addComponent<game::ImplementFuncOnAnimation>();
    eng::AnimationClip slideOut(0.6, false);
    slideOut.track().anchoredPosition(0, {0, 0}).anchoredPosition(0.6, {0, 1920});
    slideOut.addEvent(0.6, &game::ImplementFuncOnAnimation::StartLevel, "StartLevel");
    auto* outAnimator = out->addComponent<eng::Animator>();
    outAnimator->addState("slideOut", slideOut);

    eng::GameObject* in = fullScreen(scene, "canvasSliderIn", canvas);
    in->addComponent<eng::Image>()->setColor({1, 0.55f, 0.12f, 1});
    eng::AnimationClip away(0.1, false), slideIn(0.6, false);
    away.track().anchoredPosition(0, {0, 1920});
    slideIn.track().anchoredPosition(0, {0, 1920}).anchoredPosition(0.6, {0, 0});
    auto* inAnimator = in->addComponent<eng::Animator>();
    inAnimator->addBool("scroll_in");
    inAnimator->addState("away", away);
    inAnimator->addState("in", slideIn);
    inAnimator->addTransition({.from = "away", .to = "in", .when = {{"scroll_in", true}}});

    transition.canvasSliderIn = inAnimator;
    transition.canvasSliderOut = outAnimator;
    transition.SlideOut = true;
}

eng::Animator* damageGauge(eng::Scene& scene, eng::GameObject* canvas, game::LevelController& level) {
    eng::GameObject* gauge = image(scene, "damage", canvas, {0, 740}, {700, 60}, "", {0.2f, 0.1f, 0.1f, 0.6f});
    auto* slider = gauge->addComponent<eng::Slider>();
    slider->setRange(0, 10);
    level.damage = slider;
    eng::GameObject* fill = image(scene, "fill", gauge, {0, 0}, {0, 0}, "", {0.9f, 0.2f, 0.15f, 1});
    slider->fillRect = fill;
    auto* a = gauge->addComponent<eng::Animator>();
    eng::AnimationClip calm(0.1, false), full(0.5, true);
    calm.track("fill").color(0, {0.9f, 0.2f, 0.15f, 1});
    full.track("fill").color(0, {0.9f, 0.2f, 0.15f, 1}).color(0.25, {1, 0.9f, 0.2f, 1}).color(0.5, {0.9f, 0.2f, 0.15f, 1});
    a->addBool("gauge_complete");
    a->addState("calm", calm);
    a->addState("full", full);
    a->addTransition({.from = "calm", .to = "full", .when = {{"gauge_complete", true}}});
    return a;
}

eng::GameObject* hiddenButton(eng::Scene& scene, const char* name, eng::GameObject* canvas,
                              eng::Vec2 at, const char* text) {
    eng::GameObject* o = image(scene, name, canvas, at, {420, 140}, "button");
    o->setTag("Button");
    o->addComponent<eng::Button>();
    label(scene, "text", o, {0, 0}, {400, 120}, text, 56, eng::TextAlignment::Center, kWhite);
    o->setActive(false);
    return o;
}

}  // namespace

void buildGameScene(eng::Scene& scene, game::LevelMode mode) {
    buildManagers(scene);

    auto* drops = scene.create("DropsController")->addComponent<game::DropsController>();
    drops->mode = mode;
    auto* level = scene.create("LevelController")->addComponent<game::LevelController>();
    level->sceneType = game::SceneType::GAMESCENE;
    level->drops = drops;
    auto* transition = scene.create("TransitionController")->addComponent<game::TransitionController>();

    eng::GameObject* canvas = scene.create("Canvas");
    canvas->addComponent<eng::Canvas>();
    eng::GameObject* scoreBox = widget(scene, "scoreContainer", canvas, {0, 640}, {600, 120});
    level->score = label(scene, "score", scoreBox, {0, 0}, {600, 120}, "0", 96,
                         eng::TextAlignment::Center, kWhite);
    if (mode == game::LevelMode::VivureVorira) level->gauge = damageGauge(scene, canvas, *level);

    level->enStartText = startPrompt(scene, "enStartText", canvas, "Tap to start!");
    level->arStartText = startPrompt(scene, "arStartText", canvas, "انقر للبدء!");
    level->retryBtn = hiddenButton(scene, "retryBtn", canvas, {-240, -300}, "Retry");
    level->quitBtn = hiddenButton(scene, "quitBtn", canvas, {240, -300}, "Quit");
    level->retry = level->retryBtn->getComponent<eng::Button>();
    level->quit = level->quitBtn->getComponent<eng::Button>();

    sliders(scene, *transition);

    eng::GameObject* events = scene.create("EventSystem");
    events->addComponent<eng::EventSystem>();
    events->addComponent<eng::InputModule>();
}

}  // namespace content
