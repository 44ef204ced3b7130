// The game screen's feedback: what it looks like and how long each part plays.
#include "content/prefabs/feedback.h"

#include <string>

#include "content/prefabs/localized.h"
#include "content/prefabs/parts.h"
#include "content/prefabs/widgets.h"
#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/draw/particle_renderer.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/ui/image.h"
#include "game/gameplay/catch_feedback.h"
#include "game/gameplay/player_controller.h"

namespace content {

namespace {

using Feedback = game::CatchFeedback;

// All popups are built up front by popups(), and nothing in this file adds more later.
constexpr int kPopups = 5;
constexpr uint64_t kEffectsSeed = 0x5eed;
constexpr eng::Vec2 kGlyphSize{0.5f, 0.8f};
constexpr int kPopupOrder = 8;  // above the character and the drops
// White with no alpha, so a fade from opaque white to this changes only the opacity and not the
// hue.
const eng::Color kClear{1, 1, 1, 0};

// Points rise and fade in 0.8 s; a loss sinks a little, in red.
eng::Animator* popupLooks(eng::GameObject* root) {
    // The animator sits on the popup's root but its clips move only the child "glyphs", which
    // leaves the root's own position free for placing the popup.
    auto* a = root->addComponent<eng::Animator>();
    eng::AnimationClip idle(0.1), rise(0.8), sink(0.8);
    idle.track("glyphs").position(0, {0, 0});
    rise.track("glyphs").position(0, {0, 0.3f}).position(0.8, {0, 1.6f});
    sink.track("glyphs").position(0, {0, 0.2f}).position(0.8, {0, -0.5f});
    for (int i = 0; i < Feedback::kGlyphs; ++i) {
        // Clips find the glyphs by path, so "glyphs/g0" and its siblings must match the object
        // names popups() gives them; renaming one side alone breaks the animation.
        const std::string path = "glyphs/g" + std::to_string(i);
        idle.track(path).color(0, kClear);
        // The digits hold full white until 0.45 s and fade over the remaining 0.35 s, while the
        // parent keeps climbing from 0.3 to 1.6.
        rise.track(path).color(0, {1, 1, 1, 1}).color(0.45, {1, 1, 1, 1}).color(0.8, kClear);
        sink.track(path)
            .color(0, {1, 0.35f, 0.3f, 1})
            .color(0.45, {1, 0.35f, 0.3f, 1})
            .color(0.8, {1, 0.35f, 0.3f, 0});
    }
    a->addState("idle", idle);
    a->addState("rise", rise);
    a->addState("sink", sink);
    // With exit time and no condition, a popup falls back to "idle" by itself once its clip has
    // played, which puts the glyphs back at the origin and makes them clear.
    for (const char* from : {"rise", "sink"})
        a->addTransition({.from = from, .to = "idle", .hasExitTime = true});
    return a;
}

void popups(eng::Scene& scene, eng::GameObject* world, Feedback& fx) {
    eng::GameObject* pool = scene.create("pointsPool", world);
    for (int p = 0; p < kPopups; ++p) {
        // appended, not "points" + ...: GCC 12 at -O3 sees a false overlap in operator+
        std::string name = "points";
        name += std::to_string(p);
        eng::GameObject* root = scene.create(name, pool);
        // One extra level between root and digits, so a single position track moves the whole
        // number while each digit keeps its own place and colour.
        eng::GameObject* glyphs = scene.create("glyphs", root);
        // The glyph pointers start empty and are filled in the loop below.
        Feedback::Popup popup{root, popupLooks(root), {}};
        for (int i = 0; i < Feedback::kGlyphs; ++i) {
            std::string glyphName = "g";
            glyphName += std::to_string(i);
            auto* glyph =
                sprite(scene.create(glyphName, glyphs), "digit_0", kGlyphSize, kPopupOrder);
            // Keeps the starting "digit_0" sprite from showing before the popup is first used.
            glyph->setColor(kClear);
            popup.glyphs[i] = glyph;
        }
        // Pushed only after the glyphs are filled in, because the list receives a copy and later
        // changes to the local one would not reach it.
        fx.popups.push_back(popup);
    }
}

// A flat tint over the whole screen that fades out: red for a hit, the Doredero's purple, the
// clover's gold, the evil eye's violet.
eng::Animator* screenFlash(eng::Scene& scene, eng::GameObject* canvas) {
    eng::GameObject* o = fullScreen(scene, "flash", canvas);
    o->addComponent<eng::Image>()->setColor(kClear);
    auto* a = o->addComponent<eng::Animator>();
    eng::AnimationClip idle(0.1);
    // At rest the overlay still covers the screen, but with alpha 0 it shows nothing.
    idle.track().alpha(0, 0);
    a->addState("idle", idle);
    // Each name becomes an animator state, so whatever plays a flash has to use exactly these
    // strings.
    const struct {
        const char* name;
        eng::Color colour;
        double seconds;
    } flashes[] = {{"hurt", {0.9f, 0.1f, 0.08f, 0.3f}, 0.3},
                   {"doredero", {0.55f, 0.25f, 0.85f, 0.4f}, 0.6},
                   {"lucky", {1, 0.85f, 0.2f, 0.4f}, 0.6},
                   {"evil", {0.3f, 0.05f, 0.45f, 0.35f}, 0.6}};
    for (const auto& f : flashes) {
        eng::AnimationClip clip(f.seconds);
        // The end colour keeps the red, green and blue of the start and drops only the alpha, so
        // "hurt" goes from 0.3 to 0 over 0.3 s without drifting towards another tint.
        eng::Color gone = f.colour;
        gone.a = 0;
        clip.track().color(0, f.colour).color(f.seconds, gone);
        a->addState(f.name, clip);
        a->addTransition({.from = f.name, .to = "idle", .hasExitTime = true});
    }
    return a;
}

// The banner drops in from above the screen, stays a second and goes back up, showing the
// caption of what began.
eng::Animator* announcement(eng::Scene& scene, eng::GameObject* canvas) {
    constexpr eng::Vec2 kShown{0, 420}, kAbove{0, 1150};
    eng::GameObject* o = image(scene, "announcement", canvas, kAbove, {860, 220}, "banner");
    // The name does three jobs: it is the caption's object name, the track path that switches the
    // caption, and the state that shows it.
    const struct {
        const char* name;
        const char* key;
        const char* text;
    } captions[] = {{"doredero", "game.doredero", "Doredero!"},
                    {"lucky", "game.luckyAmulet", "Lucky clover!"},
                    {"evil", "game.evilAmulet", "The evil eye!"}};
    for (const auto& c : captions)
        localized(label(scene, c.name, o, {0, 0}, {720, 170}, c.text, 76,
                        eng::TextAlignment::Center, {1, 1, 1, 1}),
                  c.key);  // white on the red ribbon
    auto* a = o->addComponent<eng::Animator>();
    eng::AnimationClip hidden(0.1);
    // Hidden means parked above the screen with every caption off; the banner object itself stays
    // active.
    hidden.track().anchoredPosition(0, kAbove).active(0, true);
    for (const auto& c : captions) hidden.track(c.name).active(0, false);
    a->addState("hidden", hidden);
    for (const auto& shown : captions) {
        // A quarter second down, one second at rest and a quarter second back up make up the 1.5
        // s.
        eng::AnimationClip clip(1.5);
        clip.track()
            .anchoredPosition(0, kAbove)
            .anchoredPosition(0.25, kShown)
            .anchoredPosition(1.25, kShown)
            .anchoredPosition(1.5, kAbove);
        // Comparing addresses picks the one caption this clip belongs to, so each clip switches
        // one on and the others off. Both loops must go over the same array by reference; a copy
        // in either would never match and the banner would come down blank.
        for (const auto& c : captions) clip.track(c.name).active(0, &c == &shown);
        a->addState(shown.name, clip);
        a->addTransition({.from = shown.name, .to = "hidden", .hasExitTime = true});
    }
    return a;
}

// A hit shakes the character's body side to side for a third of a second.
eng::Animator* shake(eng::GameObject* body) {
    // This animator moves the body itself, with keys around the origin, so the body is expected to
    // rest at local position zero.
    auto* a = body->addComponent<eng::Animator>();
    eng::AnimationClip still(0.1), hurt(0.32);
    still.track().position(0, {0, 0});
    // The swings shrink from 0.16 to 0.1 to 0.06 and end at zero, so the change to "still" makes
    // no jump.
    hurt.track()
        .position(0, {0, 0})
        .position(0.04, {-0.16f, 0})
        .position(0.12, {0.16f, 0})
        .position(0.2, {-0.1f, 0})
        .position(0.27, {0.06f, 0})
        .position(0.32, {0, 0});
    a->addState("still", still);
    a->addState("hurt", hurt);
    a->addTransition({.from = "hurt", .to = "still", .hasExitTime = true});
    return a;
}

// The Yumbler's mouth closes and opens twice after a catch.
eng::Animator* chewing(eng::Scene& scene, eng::GameObject* body) {
    // The mouth gets an object of its own because shake() already puts an animator on the body; it
    // also stays active while its child "shut" is switched on and off.
    eng::GameObject* rig = scene.create("mouth", body);
    eng::GameObject* shut = scene.create("shut", rig);
    shut->transform().localPosition = {0, -0.3f};
    sprite(shut, "yumbler_chew", {1.22f, 0.48f}, 6);
    shut->setActive(false);
    auto* a = rig->addComponent<eng::Animator>();
    eng::AnimationClip open(0.1), chew(0.62);
    open.track("shut").active(0, false);
    // The mouth is shut from 0.2 to 0.32 s and from 0.44 to 0.56 s, and the clip ends with it
    // open.
    chew.track("shut")
        .active(0, false)
        .active(0.2, true)
        .active(0.32, false)
        .active(0.44, true)
        .active(0.56, false);
    a->addState("open", open);
    a->addState("chew", chew);
    a->addTransition({.from = "chew", .to = "open", .hasExitTime = true});
    return a;
}

// Lids close over the Yumbler's eyes for a moment, twice in a row now and then, while it is
// "awake" (not lost).
eng::Animator* blinking(eng::Scene& scene, eng::GameObject* body) {
    eng::GameObject* rig = scene.create("lids", body);
    for (const auto& [name, x] : {std::pair{"lidLeft", -0.304f}, std::pair{"lidRight", 0.304f}}) {
        eng::GameObject* lid = scene.create(name, rig);
        lid->transform().localPosition = {x, 0.204f};
        sprite(lid, "yumbler_lid", {0.61f, 0.55f}, 6);
        lid->setActive(false);
    }
    auto* a = rig->addComponent<eng::Animator>();
    // The blink clip loops every 6.4 s: one blink at 2.2 s, then a pair at 5.5 and 5.8 s. After
    // the pair the eyes stay open for 0.48 s of this round and 2.2 s of the next, 2.68 s in all.
    eng::AnimationClip shut(0.1), blink(6.4, true);
    for (const char* lid : {"lidLeft", "lidRight"}) {
        // Holds both lids off, so in the state "still" the eyes stay open, even when a blink was
        // cut short halfway.
        shut.track(lid).active(0, false);
        blink.track(lid)
            .active(0, false)
            .active(2.2, true)
            .active(2.34, false)
            .active(5.5, true)
            .active(5.62, false)
            .active(5.8, true)
            .active(5.92, false);
    }
    a->addBool("awake", true);
    a->addState("blink", blink);
    a->addState("still", shut);
    // These two transitions follow the "awake" flag and not the end of a clip, since a looping
    // blink has no natural end to leave by.
    a->addTransition({.from = "blink", .to = "still", .when = {{"awake", false}}});
    a->addTransition({.from = "still", .to = "blink", .when = {{"awake", true}}});
    return a;
}

// The coins a game earned fly one after another from the score to the counter's coin, growing
// a little on the way; "fly1" to "fly3" send that many.
eng::Animator* coinFlight(eng::Scene& scene, eng::GameObject* world) {
    constexpr eng::Vec2 kFrom{0, 4.5f}, kTo{2.1f, 8.6f};
    constexpr double kGap = 0.12, kFlight = 0.5;
    constexpr int kOrder = 9;  // above the points
    eng::GameObject* root = scene.create("coinFlight", world);
    // Kept in an array because the same names create the coins here and address their tracks in
    // every clip below.
    std::string names[Feedback::kFlyingCoins];
    for (int i = 0; i < Feedback::kFlyingCoins; ++i) {
        names[i] = "coin";
        names[i] += std::to_string(i);
        eng::GameObject* coin = scene.create(names[i], root);
        coin->transform().localPosition = kFrom;
        sprite(coin, "coin", {0.8f, 0.8f}, kOrder);
        coin->setActive(false);
    }
    auto* a = root->addComponent<eng::Animator>();
    eng::AnimationClip idle(0.1);
    for (const std::string& n : names) idle.track(n).active(0, false);
    a->addState("idle", idle);
    for (int flying = 1; flying <= Feedback::kFlyingCoins; ++flying) {
        // The last coin's start plus its flight, with 0.05 s to spare so that its switch-off key
        // falls inside the clip. For three coins that is 0.24 + 0.5 + 0.05 = 0.79 s, with the last
        // landing at 0.74 s.
        const double length = kGap * (flying - 1) + kFlight + 0.05;
        eng::AnimationClip fly(length);
        for (int i = 0; i < Feedback::kFlyingCoins; ++i) {
            eng::AnimationClip::Keys track = fly.track(names[i]);
            // Coins beyond the number flying are keyed off explicitly, so one left showing by a
            // larger flight does not linger.
            if (i >= flying) {
                track.active(0, false);
                continue;
            }
            // Coins leave 0.12 s apart, so they overlap in the air: the third flies from 0.24 to
            // 0.74 s and is largest at 0.49 s.
            const double start = kGap * i;
            track.active(0, false)
                .active(start, true)
                .position(0, kFrom)
                .position(start, kFrom)
                .position(start + kFlight, kTo)
                .scale(start, {0.8f, 0.8f})
                .scale(start + kFlight / 2, {1.3f, 1.3f})
                .scale(start + kFlight, {0.9f, 0.9f})
                .active(start + kFlight, false);
        }
        // State names run from "fly1" up to the number of coins; there is none for zero, so a game
        // that earned nothing has no flight to play.
        std::string state = "fly";
        state += std::to_string(flying);
        a->addState(state, fly);
        a->addTransition({.from = state, .to = "idle", .hasExitTime = true});
    }
    return a;
}

}  // namespace

// Call this after the player and its bodies are in the world, because they are looked up once, by
// name, and a part that is absent then gets no animator.
void catchFeedback(eng::Scene& scene, eng::GameObject* world, eng::GameObject* canvas) {
    eng::GameObject* o = scene.create("CatchFeedback", world);
    auto* fx = o->addComponent<Feedback>();
    auto* burst = o->addComponent<eng::ParticleSystem>();
    burst->count = 14;
    burst->speed = 3.5f;
    burst->lifetime = 0.45f;
    burst->size = 0.2f;
    // The seed is a constant, so the burst starts from the same one each time the scene is built.
    burst->useOwnStream(kEffectsSeed);
    o->addComponent<eng::ParticleRenderer>();
    fx->pop = burst;
    popups(scene, world, *fx);
    fx->flash = screenFlash(scene, canvas);
    fx->banner = announcement(scene, canvas);
    fx->coins = coinFlight(scene, world);
    if (eng::GameObject* player = world->findChild("player")) {
        fx->player = player->getComponent<game::PlayerController>();
        // Both bodies get their own shake, and a missing one is skipped, so the list may hold
        // fewer than two entries.
        for (const char* name : {"yumblerBody", "cruncherBody"})
            if (eng::GameObject* body = player->findChild(name)) fx->shakes.push_back(shake(body));
        // Chewing and blinking belong to this body alone; without it those two pointers are not
        // set here.
        if (eng::GameObject* body = player->findChild("yumblerBody")) {
            fx->chew = chewing(scene, body);
            fx->blink = blinking(scene, body);
        }
    }
}

}  // namespace content
