// A game screen: sky, lanes, the character, the pools, the score line, items, banners, pause.
#include "content/scenes/game_scene.h"

#include "content/prefabs/feedback.h"
#include "content/prefabs/localized.h"
#include "content/prefabs/managers.h"
#include "content/prefabs/parts.h"
#include "content/prefabs/score_status.h"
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
#include "engine/ui/slider.h"
#include "engine/anim/particle_system.h"
#include "engine/draw/particle_renderer.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/input/input.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"
#include "game/audio/record_particles.h"
#include "game/core/game_manager.h"
#include "game/gameplay/collecable_controller.h"
#include "game/gameplay/item_controller.h"
#include "game/gameplay/player_animation.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/start_text.h"
#include "game/localization/mirror_in_arabic.h"
#include "game/localization/score_text.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/independent_button.h"
#include "game/screens/scene_controller.h"
#include "game/screens/transition_controller.h"

namespace content {

namespace {

// Assembles a whole game screen in code: managers, world objects, canvas widgets, then sliders and
// input. The level controller is the meeting point: the helpers and the main builder store in its
// fields the widgets it drives, and the drops controller collects its pools, veils and pop-ups the
// same way. Order matters, since the managers come first to give the item buttons their audio, the
// lanes come before the player, and the canvas comes before whatever is drawn on it. The mode
// decides on the gauge, the fruit counter and the status card. Prompts, banners, answers and
// pooled drops are built hidden.
const eng::Color kWhite{1, 1, 1, 1};
const eng::Color kInk{0.25f, 0.13f, 0.02f, 1};

// Submit (Return, Space, the pad's A) presses the start prompt it sits on, as a tap does.
struct PromptKeys : eng::Component {
    // Goes through the button's own click, so the keys run the same handlers as a tap and nothing
    // has to be kept in step here. With no input system, or no button on the object, a press does
    // nothing.
    void update() override {
        const eng::Input* input = eng::Input::of(engine());
        if (input && input->getButtonDown("Submit"))
            if (auto* b = gameObject().getComponent<eng::Button>()) b->click();
    }
};

// A start prompt: a card that starts the game when it is pressed. Hidden until the screen
// shows it.
eng::GameObject* startPrompt(eng::Scene& scene, const char* name, eng::GameObject* canvas) {
    eng::GameObject* o = image(scene, name, canvas, {0, 0}, {820, 260}, "button");
    o->setTag("Button");
    auto* button = o->addComponent<eng::Button>();
    // Both handlers belong to components that are added further down, so the binding is given the
    // object and not a component. The start is registered before the hiding; keep both, or the
    // card either starts nothing or stays over the running game.
    button->onClick.add(eng::bind(*o, &game::StartText::StartGame));
    button->onClick.add(eng::bind(*o, &game::ImplementFuncOnAnimation::DisableObject));
    o->addComponent<game::ImplementFuncOnAnimation>();
    o->addComponent<PromptKeys>();
    auto* prompt = o->addComponent<game::StartText>();
    prompt->startSound = sound(scene, "Start Prompt");
    localized(label(scene, "text", o, {0, 0}, {780, 220}, "Tap to start!", 72, eng::TextAlignment::Center, kWhite),
              "game.tapToStart");
    o->setActive(false);
    return o;
}

// The gauge's visible fill follows the slider's span from the reading direction's side: from
// the left in English, from the right in Arabic.
struct GaugeFill : eng::Component {
    eng::Ref<eng::GameObject> span, fill;
    void update() override {
        if (!span || !fill) return;
        // The slider moves the span, an empty widget, and this copies its right anchor as a
        // fraction of the track. At 0.3 the fill runs from 0 to 0.3 in English and from 0.7 to 1
        // in Arabic. Reading the language on each update lets the gauge turn round when the
        // language changes.
        const float v = span->layout().anchorMax.x;
        auto& l = fill->layout();
        const bool fromRight = game::currentLanguageRightToLeft();
        l.anchorMin = {fromRight ? 1 - v : 0, 0};
        l.anchorMax = {fromRight ? 1 : v, 1};
    }
};

eng::Animator* damageGauge(eng::Scene& scene, eng::GameObject* canvas, game::LevelController& level) {
    eng::GameObject* gauge = image(scene, "damage", canvas, {0, 740}, {700, 64}, "gauge_track");
    auto* slider = gauge->addComponent<eng::Slider>();
    slider->setRange(0, 10);
    level.damage = slider;
    eng::GameObject* span = widget(scene, "span", gauge, {0, 0}, {0, 0});
    // The slider drives this undrawn span and not the picture. If it were given the fill directly,
    // it and GaugeFill would both write the same anchors.
    slider->fillRect = span;
    eng::GameObject* fill = image(scene, "fill", gauge, {0, 0}, {0, 0}, "gauge_fill", {0.9f, 0.2f, 0.15f, 1});
    // The fill is made 0 by 0, so its visible extent comes from the distance between its anchors,
    // which GaugeFill rewrites on each update.
    fill->layout().anchorMax = {0, 1};
    auto* follow = gauge->addComponent<GaugeFill>();
    follow->span = span;
    follow->fill = fill;
    auto* a = gauge->addComponent<eng::Animator>();
    eng::AnimationClip calm(0.1, false), full(0.5, true);
    calm.track("fill").color(0, {0.9f, 0.2f, 0.15f, 1});
    // Red to yellow and back to red in half a second. The last colour equals the first, so the
    // flash can repeat without a jump.
    full.track("fill").color(0, {0.9f, 0.2f, 0.15f, 1}).color(0.25, {1, 0.9f, 0.2f, 1}).color(0.5, {0.9f, 0.2f, 0.15f, 1});
    a->addBool("gauge_complete");
    a->addState("calm", calm);
    a->addState("full", full);
    // This is the gauge's one transition. Nothing leads from "full" back to "calm", so clearing
    // the flag does not stop the flash.
    a->addTransition({.from = "calm", .to = "full", .when = {{"gauge_complete", true}}});
    return a;
}

constexpr float kLaneX[] = {-3.2f, 0.f, 3.2f};  // left, centre, right
// the item buttons stand on the ground strip, below the Yumbler's feet
constexpr float kItemY = -893;
// World heights, with y up and the middle of the background at 0. The background is 19.2 high, so
// its top edge is at 9.6. A 1.3 high drop spawned at 10.4 has its lower edge at 9.75 and so starts
// just out of sight.
constexpr float kPlayerY = -7.1f, kSpawnY = 10.4f, kGroundY = -8.9f;

eng::GameObject* at(eng::Scene& scene, const std::string& name, eng::GameObject* parent, eng::Vec2 p) {
    eng::GameObject* o = scene.create(name, parent);
    o->transform().localPosition = p;
    return o;
}

// The player's looks: the Yumbler and the Doredero bodies, swapped by "is_cruncher"; short
// pulses for "eating" and "cruncher_eating", a red flash for "hit", grey once "lost", and a
// happy bounce once "happy" (a game that ended well).
eng::Animator* playerLooks(eng::GameObject* player) {
    // The clips find the two bodies by name, so "yumblerBody" and "cruncherBody" must match the
    // children that player() creates. The flags and triggers are likewise plain strings, to be
    // spelled as the code that sets them spells them.
    auto* a = player->addComponent<eng::Animator>();
    auto form = [](bool cruncher) {
        eng::AnimationClip c(0.1, false);
        // The resting look sets scale and colour again as well as visibility, so whatever a pulse
        // or flash left behind is cleared on the return to it.
        c.track("yumblerBody").active(0, !cruncher).scale(0, {1, 1}).color(0, {1, 1, 1, 1});
        c.track("cruncherBody").active(0, cruncher).scale(0, {1, 1});
        return c;
    };
    eng::AnimationClip eat(0.25, false), crunch(0.25, false), hit(0.4, false), lost(0.5, false);
    eat.track("yumblerBody").scale(0, {1, 1}).scale(0.1, {1.2f, 0.85f}).scale(0.25, {1, 1});
    crunch.track("cruncherBody").scale(0, {1, 1}).scale(0.1, {1.25f, 0.8f}).scale(0.25, {1, 1});
    hit.track("yumblerBody").color(0, {1, 0.3f, 0.3f, 1}).color(0.4, {1, 1, 1, 1});
    lost.track("yumblerBody").color(0, {1, 1, 1, 1}).color(0.5, {0.55f, 0.55f, 0.6f, 1});
    eng::AnimationClip happy(0.6, true);
    // A game can end well while the player is still a Doredero. This clip therefore shows the
    // Yumbler body itself and hides the other one, instead of counting on the state it came from.
    happy.track("yumblerBody")
        .active(0, true)
        .color(0, {1, 1, 1, 1})
        .scale(0, {1, 1})
        .scale(0.15, {1.15f, 0.88f})
        .scale(0.3, {0.92f, 1.12f})
        .scale(0.6, {1, 1});
    happy.track("cruncherBody").active(0, false);
    a->addTrigger("eating");
    a->addTrigger("cruncher_eating");
    a->addTrigger("hit");
    a->addBool("lost");
    a->addBool("happy");
    a->addBool("is_cruncher");
    a->addState("yumbler", form(false));
    a->addState("cruncher", form(true));
    a->addState("eat", eat);
    a->addState("crunch", crunch);
    a->addState("hit", hit);
    a->addState("lost", lost);
    a->addState("happy", happy);
    // These two name no starting state, so a finished game can take over from whichever look is
    // playing. Neither "lost" nor "happy" has a transition of its own back to the normal looks.
    a->addTransition({.to = "lost", .when = {{"lost", true}}});
    a->addTransition({.to = "happy", .when = {{"happy", true}}});
    a->addTransition({.from = "yumbler", .to = "cruncher", .when = {{"is_cruncher", true}}});
    a->addTransition({.from = "cruncher", .to = "yumbler", .when = {{"is_cruncher", false}}});
    // Each pulse starts only from its own resting form. If "is_cruncher" turns true in the middle
    // of "eat", the clip first plays out to "yumbler", and the change to "cruncher" follows from
    // there.
    a->addTransition({.from = "yumbler", .to = "eat", .when = {{"eating"}}});
    a->addTransition({.from = "yumbler", .to = "hit", .when = {{"hit"}}});
    a->addTransition({.from = "cruncher", .to = "crunch", .when = {{"cruncher_eating"}}});
    for (const char* from : {"eat", "hit"})
        a->addTransition({.from = from, .to = "yumbler", .hasExitTime = true});
    // The Doredero's pulse returns to its own form. Sent to "yumbler" like the other two, it would
    // flash the wrong body for a moment after each bite.
    a->addTransition({.from = "crunch", .to = "cruncher", .hasExitTime = true});
    return a;
}

// These are shared starting values for a small burst: 24 particles at speed 4 for 0.6 seconds.
// Callers that want another look change the returned system, as the new record banners do.
eng::ParticleSystem* particles(eng::Scene& scene, const char* name, eng::GameObject* parent) {
    eng::GameObject* o = scene.create(name, parent);
    auto* p = o->addComponent<eng::ParticleSystem>();
    p->count = 24;
    p->speed = 4;
    p->lifetime = 0.6f;
    o->addComponent<eng::ParticleRenderer>();
    return p;
}

game::PlayerController* player(eng::Scene& scene, eng::GameObject* world, eng::GameObject* canvas,
                               eng::GameObject* const lanes[3]) {
    eng::GameObject* o = at(scene, "player", world, {0, kPlayerY});
    o->setTag("Player");
    eng::GameObject* face = at(scene, "face", o, {0, 0.15f});
    for (const auto& [name, x] : {std::pair{"eye1", -0.38f}, std::pair{"eye2", 0.38f}})
        sprite(at(scene, name, face, {x, 0.2f}), "lost_eye", {0.42f, 0.42f}, 7);
    sprite(scene.create("yumblerBody", o), "yumbler", {1.9f, 1.7f}, 5);
    eng::GameObject* cruncherBody = scene.create("cruncherBody", o);
    // The Doredero body starts without a picture. The controller is given this renderer and the
    // name "doredero" below, so it has what it needs to fill the body in.
    auto* body = sprite(cruncherBody, "", {2.3f, 2.1f}, 5);
    cruncherBody->setActive(false);
    auto* rb = o->addComponent<eng::Rigidbody>();
    // A kinematic body is moved by code and not by forces, so a drop that hits the player cannot
    // push it out of its lane.
    rb->type = eng::BodyType::Kinematic;
    auto* mouth = o->addComponent<eng::Collider>();
    mouth->shape = eng::ColliderShape::Box;
    // The mouth is smaller than the 1.9 by 1.7 body, so a drop that only brushes the edge of the
    // picture is not yet touching it.
    mouth->size = {1.5f, 1.0f};

    auto* p = o->addComponent<game::PlayerController>();
    p->playerAnim = playerLooks(o);
    // The lanes arrive as left, centre, right, the order of kLaneX, so the middle one is index 1.
    // Reordering that array would send the player to the wrong lanes.
    p->center = lanes[1];
    p->left = lanes[0];
    p->right = lanes[2];
    p->playerPos = o;
    p->speed = 0.35f;
    p->eatingSound = sound(scene, "eat");
    p->damageSound = sound(scene, "hurt");
    p->cruncherCountdown = sound(scene, "countdown");
    p->cruncherTransformationIn = sound(scene, "Transform In");
    p->cruncherTransformationOut = sound(scene, "Transform Out");
    p->cruncherSprite = "doredero";
    p->playerSprite = body;
    p->fadeInParticles = particles(scene, "fadeIn", o);
    p->fadeOutParticles = particles(scene, "fadeOut", o);
    o->addComponent<game::PlayerAnimation>();

    // on-screen arrows for touch play; the player shows them when its scheme is touch
    const std::pair<const char*, bool> arrows[] = {{"leftButton", true}, {"rightButton", false}};
    for (const auto& [name, isLeft] : arrows) {
        eng::GameObject* b = image(scene, name, canvas, {isLeft ? -430.f : 430.f, -560}, {180, 180},
                                   isLeft ? "arrow_left" : "arrow_right");
        auto* button = b->addComponent<eng::Button>();
        // Bound to press and release instead of click, because the controller must hear both when
        // a finger goes down and when it lifts. With the press alone, nothing here would tell it
        // to stop.
        button->onPress.add(eng::bind(*o, isLeft ? &game::PlayerController::MoveLeft : &game::PlayerController::MoveRight));
        button->onRelease.add(eng::bind(*o, isLeft ? &game::PlayerController::StopMovingLeft
                                                   : &game::PlayerController::StopMovingRight));
        (isLeft ? p->leftButton : p->rightButton) = button;
    }
    return p;
}

struct Kind {
    game::CollectableType type;
    const char* art;
    int points;
    float rotation;  // degrees a frame
    int copies;
};

// One pooled collectable: hidden until the spawner lets it fall.
eng::GameObject* collectable(eng::Scene& scene, eng::GameObject* pool, const Kind& k, int copy) {
    eng::GameObject* o = scene.create(std::string(k.art) + "_" + std::to_string(copy), pool);
    auto* r = sprite(o, k.art, {1.3f, 1.3f}, 3);
    auto* rb = o->addComponent<eng::Rigidbody>();
    // The engine's gravity is switched off for drops, so how fast they fall is left to the game's
    // own code and not to the physics settings.
    rb->gravityScale = 0;
    auto* col = o->addComponent<eng::Collider>();
    // The radius of 0.5 is a little less than half the 1.3 wide picture, which would be 0.65, so
    // the outer rim does not count as a touch.
    col->radius = 0.5f;
    auto* c = o->addComponent<game::CollecableController>();
    c->type = k.type;
    c->points = k.points;
    c->rotationSpeed = k.rotation;
    c->fruit = k.art;
    // The golden look is found by name alone: "item1" becomes "item1_gold". A new fruit needs its
    // second picture under that exact name.
    c->goldenFruit = std::string(k.art) + "_gold";
    c->rend = r;
    c->col = col;
    o->setActive(false);
    return o;
}

game::DropsController* drops(eng::Scene& scene, eng::GameObject* world, game::LevelMode mode) {
    using T = game::CollectableType;
    eng::GameObject* o = scene.create("DropsController", world);
    auto* d = o->addComponent<game::DropsController>();
    d->mode = mode;
    eng::GameObject* spawns[3];
    const char* names[] = {"spawnLeft", "spawnCenter", "spawnRight"};
    // The spawn points take their x from the same table as the player's lanes, so a drop comes
    // down straight above a place where the player can stand.
    for (int i = 0; i < 3; ++i) spawns[i] = at(scene, names[i], world, {kLaneX[i], kSpawnY});
    d->left = spawns[0];
    d->center = spawns[1];
    d->right = spawns[2];
    eng::GameObject* pool = scene.create("pool", world);
    const Kind fruits[] = {{T::item1, "item1", 10, 3, 5}, {T::item2, "item2", 15, -4, 4}, {T::item3, "item3", 20, 2, 3}};
    const Kind obstacles[] = {{T::obstacle1, "obstacle1", 1, 5, 5}, {T::obstacle2, "obstacle2", 2, -3, 2}};
    // Copies of a kind lie next to each other in the list: item1 fills places 0 to 4, item2 places
    // 5 to 8 and item3 places 9 to 11. The counts also weight an even pick from the list, 5 in 12
    // for item1, and they cap how many of a kind can be in the air at once.
    for (const Kind& k : fruits)
        for (int i = 0; i < k.copies; ++i) d->collecatble.push_back(collectable(scene, pool, k, i));
    for (const Kind& k : obstacles)
        for (int i = 0; i < k.copies; ++i) d->obstacle.push_back(collectable(scene, pool, k, i));
    // There is a single copy of each amulet, so two of the same kind can never fall together.
    d->luckyAmulet = collectable(scene, pool, {T::luckyAmulet, "lucky_amulet", 0, 4, 1}, 0);
    d->evilAmulet = collectable(scene, pool, {T::evilAmulet, "evil_amulet", 0, -4, 1}, 0);
    d->DropSound = sound(scene, "drop", 0.6f);
    d->amuFadeinSound = sound(scene, "Amulet In");
    d->amuFadeoutSound = sound(scene, "Amulet Out");
    d->evilLaughsSound = sound(scene, "Evil Laugh");
    return d;
}

// A full-screen tint that fades in while its amulet's spell lasts ("fade_in").
eng::Animator* amuletVeil(eng::Scene& scene, const char* name, eng::GameObject* canvas, eng::Color c) {
    eng::GameObject* o = fullScreen(scene, name, canvas);
    // Starts fully clear but active, so its animator can answer "fade_in" without the object being
    // switched on first. The alpha of the colour passed in is the peak of the fade, such as 0.25
    // for the lucky amulet.
    o->addComponent<eng::Image>()->setColor({c.r, c.g, c.b, 0});
    auto* a = o->addComponent<eng::Animator>();
    eng::AnimationClip off(0.5, false), on(0.5, false);
    off.track().alpha(0, c.a).alpha(0.5, 0);
    on.track().alpha(0, 0).alpha(0.5, c.a);
    a->addBool("fade_in");
    a->addState("off", off);
    a->addState("on", on);
    a->addTransition({.from = "off", .to = "on", .when = {{"fade_in", true}}});
    a->addTransition({.from = "on", .to = "off", .when = {{"fade_in", false}}});
    return a;
}

// A pop-up ("x2", "+10") that jumps out on "trigger".
eng::Animator* popUp(eng::Scene& scene, const char* name, eng::GameObject* canvas, eng::Vec2 p, const char* text) {
    // a deep orange that reads on the sky under every amulet veil
    auto* l = label(scene, name, canvas, p, {400, 160}, text, 110, eng::TextAlignment::Center, {0.36f, 0.1f, 0, 0});
    auto* a = l->gameObject().addComponent<eng::Animator>();
    eng::AnimationClip idle(0.1, false), pop(0.7, false);
    idle.track().alpha(0, 0);
    // The text grows past its size to 1.2 at 0.2 seconds, settles at 1 by 0.4, stays solid until
    // 0.5 and is gone at 0.7. The label's own alpha is 0, so it is unseen before its first
    // trigger.
    pop.track().alpha(0, 1).alpha(0.5, 1).alpha(0.7, 0).scale(0, {0.5f, 0.5f}).scale(0.2, {1.2f, 1.2f}).scale(0.4, {1, 1});
    a->addTrigger("trigger");
    a->addState("idle", idle);
    a->addState("pop", pop);
    a->addTransition({.to = "pop", .when = {{"trigger"}}});
    a->addTransition({.from = "pop", .to = "idle", .hasExitTime = true});
    return a;
}

void itemButton(eng::Scene& scene, eng::GameObject* canvas, const char* name, game::ItemType item,
                const char* art, float x, game::GameManager* gm) {
    // At 130 high and centred on -893, the button reaches from -958 to -828, just inside the
    // bottom edge of the 1920 high reference at -960. A taller button would be cut off.
    eng::GameObject* o = image(scene, name, canvas, {x, kItemY}, {130, 130}, "item_button");
    o->setTag("Button");
    auto* ic = o->addComponent<game::ItemController>();
    ic->item = item;
    ic->itemImg = image(scene, "picture", o, {0, 6}, {92, 92}, art)->getComponent<eng::Image>();
    ic->color = {1, 1, 1, 1};
    image(scene, "badge", o, {52, 40}, {60, 60}, "count_badge");
    // the dark badge does what a stroke under the count would, so the stroke is kept clear
    ic->itemStroke = label(scene, "countStroke", o, {53, 38}, {60, 60}, "0", 38, eng::TextAlignment::Center, {0, 0, 0, 0});
    ic->itemCounter = label(scene, "count", o, {52, 40}, {60, 60}, "0", 38, eng::TextAlignment::Center, {1, 1, 1, 1});
    // Without a game manager the button is still built, only with no audio control set.
    if (gm) ic->audioControl = gm->_audio;
    o->addComponent<eng::Button>()->onClick.add(eng::bind(*o, &game::ItemController::OnItemClick));
    auto* a = o->addComponent<eng::Animator>();
    eng::AnimationClip idle(0.1, false), click(0.25, false), refuse(0.3, false);
    idle.track().scale(0, {1, 1});
    click.track().scale(0, {1, 1}).scale(0.1, {1.15f, 1.15f}).scale(0.25, {1, 1});
    // The shake uses absolute positions, so it is built from this button's own x. For x = 200 it
    // goes 200, 186, 214 and back to 200. A button placed elsewhere later would jump back here
    // when it refuses.
    refuse.track().anchoredPosition(0, {x, kItemY}).anchoredPosition(0.1, {x - 14, kItemY})
        .anchoredPosition(0.2, {x + 14, kItemY}).anchoredPosition(0.3, {x, kItemY});
    a->addTrigger("click");
    a->addTrigger("disabled_click");
    a->addState("idle", idle);
    a->addState("click", click);
    a->addState("refuse", refuse);
    a->addTransition({.to = "click", .when = {{"click"}}});
    a->addTransition({.to = "refuse", .when = {{"disabled_click"}}});
    for (const char* from : {"click", "refuse"}) a->addTransition({.from = from, .to = "idle", .hasExitTime = true});
    ic->anim = a;
}

// A result ribbon: gold for a new record, green for a finished Dodoz Udozi game, a soft blue
// for a game that was lost, so a success never looks like a loss.
struct Ribbon {
    const char* sprite;
    eng::Color ink;
};
constexpr Ribbon kRecordRibbon{"banner_gold", {0.25f, 0.13f, 0.02f, 1}};
constexpr Ribbon kExcellentRibbon{"banner_green", {1, 1, 1, 1}};
constexpr Ribbon kGentleRibbon{"banner_soft", {1, 1, 1, 1}};

eng::GameObject* banner(eng::Scene& scene, const char* name, eng::GameObject* canvas, const char* key,
                        const char* text, const Ribbon& ribbon) {
    eng::GameObject* o = image(scene, name, canvas, {0, 250}, {1000, 280}, ribbon.sprite);
    // room for Arabic's tall letters on one line
    localized(label(scene, "text", o, {0, 0}, {780, 240}, text, 68, eng::TextAlignment::Center, ribbon.ink), key);
    o->setActive(false);
    return o;
}

eng::GameObject* hiddenButton(eng::Scene& scene, const char* name, eng::GameObject* canvas,
                              eng::Vec2 at, const char* key, const char* text) {
    eng::Button* b = button(scene, name, canvas, at, {420, 140}, "button", text, 56);
    localized(b, key);
    eng::GameObject* o = &b->gameObject();
    o->setActive(false);
    return o;
}

// The score line: a title and the score side by side, which trade places in Arabic; Dodoz
// Udozi counts fruit, with a mango between them that faces the reading direction. The line
// sits on the left in English and on the right in Arabic, and moves to the middle when a
// Zureza Zozezi game ends.
void scoreLine(eng::Scene& scene, eng::GameObject* canvas, game::LevelController& level, game::LevelMode mode) {
    // The layout component lives on an object outside the canvas and only holds references to the
    // widgets, so hiding the score box does not switch it off.
    auto* layout = scene.create("ScoreText")->addComponent<game::ScoreText>();
    layout->enTextPosition = widget(scene, "enTextPosition", canvas, {-60, 640}, {640, 120});
    // clear of the sun at the top right
    layout->arTextPosition = widget(scene, "arTextPosition", canvas, {-90, 640}, {640, 120});
    eng::GameObject* box = widget(scene, "scoreContainer", canvas, {0, 640}, {640, 120});
    level.scoreContainer = box;
    level.finalScorePos = widget(scene, "finalScorePos", canvas, {0, 450}, {640, 120});
    layout->textContainer = box;
    // Two empty markers at the same offsets as the title and the score, -190 and 190. They give
    // the layout fixed places to swap the two between, whichever of them moves first.
    layout->pos1 = widget(scene, "pos1", box, {-190, 0}, {0, 0});
    layout->pos2 = widget(scene, "pos2", box, {190, 0}, {0, 0});
    const bool fruit = mode == game::LevelMode::VivarIzozi;
    auto* title = localized(label(scene, "scoreTitle", box, {-190, 0}, {300, 110}, fruit ? "Fruit" : "Score", 64,
                                  eng::TextAlignment::Right, kInk),
                            fruit ? "game.fruit" : "game.score", false);  // laid out by the line
    layout->scoreTitle = &title->gameObject();
    level.score = label(scene, "score", box, {190, 0}, {300, 120}, "0", 96, eng::TextAlignment::Left, kInk);
    layout->scoresText = &level.score->gameObject();
    // Only the fruit mode has the icon. In the other mode the field stays unset, so code that uses
    // it must check first.
    if (fruit) layout->mangoIcon = image(scene, "mangoIcon", box, {0, 0}, {80, 80}, "fruit_yellow");
}

}  // namespace

void buildGameScene(eng::Scene& scene, game::LevelMode mode) {
    eng::GameObject* managers = buildManagers(scene);
    // Relies on buildManagers having made a child named exactly "GameManager" that carries the
    // component.
    auto* gm = managers->findChild("GameManager")->getComponent<game::GameManager>();

    eng::GameObject* world = scene.create("World");
    sprite(at(scene, "background", world, {0, 0}), "background", {10.8f, 19.2f}, -10);
    sprite(at(scene, "ground", world, {0, kGroundY - 0.3f}), "ground", {10.8f, 1.2f}, 1);
    // A catch line below the screen for drops that were missed. Its centre is at -10.1 and its top
    // at -9.85, under the background's lower edge at -9.6, so a drop of radius 0.5 touches it once
    // its centre falls to -9.35. At 14 wide it reaches past all three lanes.
    eng::GameObject* terminator = at(scene, "Terminator", world, {0, kGroundY - 1.2f});
    terminator->setTag("Terminator");
    auto* line = terminator->addComponent<eng::Collider>();
    line->shape = eng::ColliderShape::Box;
    line->size = {14, 0.5f};
    eng::GameObject* lanes[3];
    const char* laneNames[] = {"left", "center", "right"};
    for (int i = 0; i < 3; ++i) lanes[i] = at(scene, laneNames[i], world, {kLaneX[i], kPlayerY});

    auto* dropsController = drops(scene, world, mode);
    auto* level = scene.create("LevelController")->addComponent<game::LevelController>();
    level->sceneType = game::SceneType::GAMESCENE;
    level->drops = dropsController;
    auto* transition = scene.create("TransitionController")->addComponent<game::TransitionController>();

    eng::GameObject* canvas = scene.create("Canvas");
    canvas->addComponent<eng::Canvas>();
    player(scene, world, canvas, lanes);

    // The drops controller was made before the canvas existed, so its veils, face and pop-ups are
    // filled in here and not in drops().
    dropsController->luckyAmuletBG = amuletVeil(scene, "luckyAmuletBG", canvas, {1, 0.85f, 0.2f, 0.25f});
    dropsController->amuletLight = amuletVeil(scene, "amuletLight", canvas, {1, 1, 0.8f, 0.15f});
    dropsController->evilAmuletBG = amuletVeil(scene, "evilAmuletBG", canvas, {0.35f, 0.05f, 0.5f, 0.24f});
    eng::GameObject* evilFace = image(scene, "evilFace", canvas, {0, 300}, {360, 360}, "evil_amulet");
    evilFace->setActive(false);
    dropsController->evilFace = evilFace;
    dropsController->x2Text = popUp(scene, "x2Text", canvas, {0, 200}, "x2");
    dropsController->plus10Text = popUp(scene, "plus10Text", canvas, {0, 80}, "+10");

    scoreLine(scene, canvas, *level, mode);
    // The gauge and its slider exist only in this mode. In the other one both fields of the level
    // controller stay empty.
    if (mode == game::LevelMode::VivureVorira) level->gauge = damageGauge(scene, canvas, *level);

    itemButton(scene, canvas, "yumblerFruitBtn", game::ItemType::YUMBLER_FRUIT, "item1", -200, gm);
    itemButton(scene, canvas, "cruncherFruitBtn", game::ItemType::CRUNCHER_FRUIT, "doredero", 0, gm);
    itemButton(scene, canvas, "luckyAmuletBtn", game::ItemType::LUKCY_AMULET, "lucky_amulet", 200, gm);
    catchFeedback(scene, world, canvas);

    level->enNewRecord = banner(scene, "enNewRecord", canvas, "game.newRecord", "New record!", kRecordRibbon);
    level->arNewRecord = banner(scene, "arNewRecord", canvas, "game.newRecord", "New record!", kRecordRibbon);
    // The record banner exists once for each language, and either may be the one shown, so each
    // gets its own burst and sound.
    for (eng::GameObject* b : {level->enNewRecord.get(), level->arNewRecord.get()}) {
        auto* effect = b->addComponent<game::RecordParticles>();
        // the burst flies out from above the ribbon, round the score
        effect->particleObj = particles(scene, "sparkles", world);
        // The burst lives in the world while the ribbon is on the canvas, at 100 canvas units to
        // one world unit. The ribbon's top edge is at 250 + 140 = 390, or 3.9 in the world, so 4.2
        // lies just above it.
        effect->particleObj->gameObject().transform().localPosition = {0, 4.2f};
        effect->particleObj->count = 48;
        effect->particleObj->speed = 7;
        effect->particleObj->lifetime = 1.1f;
        effect->particleObj->size = 0.28f;
        effect->particleObj->gravity = 3;
        effect->particleObj->useOwnStream(0x90a1d);  // for show: never a draw of the game's own
        effect->newRecordSound = sound(scene, "Vectory");
    }
    level->enWishingLuckTitle = banner(scene, "enWishingLuckTitle", canvas, "game.goodLuck", "Good luck next time!", kGentleRibbon);
    level->arWishingLuckTitle = banner(scene, "arWishingLuckTitle", canvas, "game.goodLuck", "Good luck next time!", kGentleRibbon);
    for (bool arabic : {false, true}) {  // between the result banners and retry and quit
        // The panel covers -80 to 60. The ribbons end at 110 above it and the answers begin at
        // -230 below it, so the three can show together without overlap.
        eng::GameObject* o = image(scene, arabic ? "arGameOver" : "enGameOver", canvas, {0, -10}, {600, 140}, "panel");
        localized(label(scene, "text", o, {0, 0}, {600, 130}, "Game over", 80, eng::TextAlignment::Center, kInk),
                  "game.gameOver");
        o->setActive(false);
        (arabic ? level->arGameOver : level->enGameOver) = o;
    }
    level->enExcellent = banner(scene, "enExcellent", canvas, "game.excellent", "Excellent!", kExcellentRibbon);
    level->arExcellent = banner(scene, "arExcellent", canvas, "game.excellent", "Excellent!", kExcellentRibbon);

    level->enStartText = startPrompt(scene, "enStartText", canvas);
    level->arStartText = startPrompt(scene, "arStartText", canvas);
    eng::GameObject* controller = scene.create("SceneController");
    controller->addComponent<game::SceneController>();
    // retry first in the reading direction
    eng::GameObject* answers = widget(scene, "answers", canvas, {0, -300}, {1000, 140});
    // The mirroring sits on the shared parent and not on the buttons, so the two trade places as a
    // pair.
    answers->addComponent<game::MirrorInArabic>();
    level->retryBtn = hiddenButton(scene, "retryBtn", answers, {-240, 0}, "game.retry", "Retry");
    level->quitBtn = hiddenButton(scene, "quitBtn", answers, {240, 0}, "game.quit", "Quit");
    // The level controller keeps both the object, to show or hide it, and its button, to take
    // clicks.
    level->retry = level->retryBtn->getComponent<eng::Button>();
    level->quit = level->quitBtn->getComponent<eng::Button>();
    for (eng::GameObject* o : {level->retryBtn.get(), level->quitBtn.get()}) o->addComponent<game::IndependentButton>();
    // The status card reaches from -600 to -400, below the answers, which end at -370.
    if (mode == game::LevelMode::VivureVorira) scoreStatus(scene, canvas);
    level->retry->onClick.add(eng::bind(*level->retryBtn, &game::IndependentButton::RetryFromMainCanvas));
    level->quit->onClick.add(eng::bind(*level->quitBtn, &game::IndependentButton::QuitFromMainCanvas));
    eng::GameObject* pause = image(scene, "pauseBtn", canvas, {-440, 860}, {130, 130}, "item_button");
    pause->setTag("Button");
    label(scene, "bars", pause, {0, 4}, {110, 110}, "II", 64, eng::TextAlignment::Center, {0.25f, 0.13f, 0.02f, 1});
    level->pauseBtn = pause->addComponent<eng::Button>();
    // The button and the cancel key below are bound to the same handler on the same controller, so
    // a change to how pausing works reaches both.
    level->pauseBtn->onClick.add(eng::bind(*controller, &game::SceneController::ShowPauseScreen));

    // This screen opens with the cover sliding away, and leaving it ends in no handler that would
    // open another game.
    sliders(scene, *transition, true, SlideInEnd::None);

    eng::GameObject* events = scene.create("EventSystem");
    // Escape or the pad's B pauses (the pause screen itself checks that a game runs)
    events->addComponent<eng::EventSystem>()->onCancel.add(
        eng::bind(*controller, &game::SceneController::ShowPauseScreen));
    events->addComponent<eng::InputModule>();
}

}  // namespace content
