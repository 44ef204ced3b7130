// Pops, rising points, flashes, shakes, banners, chewing and blinking.
#include "game/gameplay/catch_feedback.h"

#include <algorithm>
#include <cstdlib>

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/core/object.h"
#include "engine/draw/sprite_renderer.h"
#include "game/gameplay/collecable_controller.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"

namespace game {

namespace {

const char* const kDigits[] = {"digit_0", "digit_1", "digit_2", "digit_3", "digit_4",
                               "digit_5", "digit_6", "digit_7", "digit_8", "digit_9"};

void play(const eng::Ref<eng::Animator>& animator, const char* state) {
    if (animator) animator->play(state);
}

// False when there is no level or drops controller yet, so a catch then pops in its own colour.
// Only the lucky flag counts, even when an evil effect runs beside it.
bool lucky() {
    const LevelController* level = LevelController::instance.get();
    const DropsController* drops = level ? level->drops.get() : nullptr;
    return drops && drops->lucky;
}

}  // namespace

void CatchFeedback::awake() {
    instance = this;
}

void CatchFeedback::start() {
    // A player already set on the component is kept; the shared instance only fills the gap.
    if (!player) player = PlayerController::instance;
}

// The Yumbler stops blinking once the game is lost: its eyes are crosses then.
void CatchFeedback::update() {
    const PlayerController* p = player.get();
    if (blink && p && p->playerAnim) blink->setBool("awake", !p->playerAnim->getBool("lost"));
}

eng::Color CatchFeedback::colorOf(CollectableType kind, bool golden) {
    // Gold wins over the kind, so during a lucky effect even a rock pops in gold.
    if (golden) return {1, 0.82f, 0.2f, 1};
    switch (kind) {
        case CollectableType::item1:
            return {0.91f, 0.25f, 0.17f, 1};
        case CollectableType::item2:
            return {1, 0.88f, 0.3f, 1};
        case CollectableType::item3:
            return {0.61f, 0.3f, 0.79f, 1};
        case CollectableType::luckyAmulet:
            return {0.36f, 0.76f, 0.29f, 1};
        case CollectableType::evilAmulet:
            return {0.5f, 0.2f, 0.6f, 1};
        default:
            return {0.6f, 0.6f, 0.62f, 1};  // rocks and bombs
    }
}

void CatchFeedback::Caught(eng::Vec2 where, CollectableType kind, int points) {
    if (pop) pop->play(where, colorOf(kind, lucky()));
    // A change of zero shows no label, since `showPoints` would give it a minus sign.
    if (points != 0) showPoints(where, points);
    if (CollecableController::isFruit(kind)) play(chew, "chew");
}

// The sign and digits sit side by side around the point, and the label stays on the screen.
void CatchFeedback::showPoints(eng::Vec2 where, int points) {
    // Also keeps the modulo below from dividing by zero.
    if (popups.empty()) return;
    // Labels are taken in turn, so when all are in use the one handed out longest ago is moved and
    // restarted.
    Popup& popup = popups[next_];
    next_ = (next_ + 1) % popups.size();
    eng::GameObject* root = popup.root.get();
    if (!root) return;
    int digits[kGlyphs - 1];
    int count = 0;
    // The cap at 999 keeps the count within the three slots of `digits`. Digits are stored last
    // one first: 25 becomes {5, 2}.
    for (int n = std::min(std::abs(points), 999); count == 0 || n > 0; n /= 10)
        digits[count++] = n % 10;
    const int glyphs = count + 1;
    // Measured between the centres of the outer glyphs: -25 has three glyphs, so with the default
    // sizes the width is 0.8 and x stays within 4.2 of the middle.
    const float width = glyphWidth * float(glyphs - 1);
    const float x = std::clamp(where.x, -halfWidth + width / 2, halfWidth - width / 2);
    root->setWorldPosition({x, where.y});
    for (int i = 0; i < kGlyphs; ++i) {
        eng::SpriteRenderer* glyph = popup.glyphs[i].get();
        if (!glyph) continue;
        // Switches off glyphs left over from a longer number shown earlier.
        glyph->setEnabled(i < glyphs);
        if (i >= glyphs) continue;
        // Reads the digits backwards: for 25, glyph 1 takes digits[1], the 2, and glyph 2 takes
        // digits[0], the 5.
        glyph->sprite =
            i == 0 ? (points > 0 ? "digit_plus" : "digit_minus") : kDigits[digits[glyphs - 1 - i]];
        glyph->transform().localPosition = {glyphWidth * float(i) - width / 2, 0};
    }
    play(popup.anim, points > 0 ? "rise" : "sink");
}

void CatchFeedback::Hurt() {
    play(flash, "hurt");
    for (const auto& shake : shakes) play(shake, "hurt");
}

void CatchFeedback::announce(const char* what) {
    // One name drives both animators, so each needs a state called `what`.
    play(flash, what);
    play(banner, what);
}

void CatchFeedback::Transformed() {
    announce("doredero");
}

void CatchFeedback::Cheer() {
    if (PlayerController* p = player.get()) p->Cheer();
}

void CatchFeedback::CoinsEarned(int earned) {
    static const char* const kFlights[kFlyingCoins] = {"fly1", "fly2", "fly3"};
    if (earned <= 0) return;
    // One coin plays "fly1", two "fly2", three or more "fly3"; the label still gets the full
    // amount.
    play(coins, kFlights[std::min(earned, kFlyingCoins) - 1]);
    showPoints(counterAt, earned);
}

void CatchFeedback::AmuletStarted(eng::Vec2 where, CollectableType kind) {
    // Passing false keeps the amulet's own colour even while a lucky effect is on.
    if (pop) pop->play(where, colorOf(kind, false));
    announce(kind == CollectableType::evilAmulet ? "evil" : "lucky");
}

}  // namespace game
