// What a player sees happen on a catch, a hit, the Doredero and the amulets.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "game/core/types.h"

namespace eng {
class Animator;
class GameObject;
class ParticleSystem;
class SpriteRenderer;
}  // namespace eng

namespace game {

class PlayerController;

// The little things a game screen shows for what happens in play, all drawn by animators and
// one particle system with a seeded stream of its own, so they never change the game: a caught
// fruit pops in its colour and its points rise from where it was caught (a loss of points
// sinks in red), the Yumbler chews; a hit flashes the screen red and shakes the character; the
// Doredero and each amulet flash the screen in their colour and slide in a banner. The
// Yumbler blinks now and then until the game is lost; a game that ends well makes it cheer,
// and the coins it earned fly to the counter. Everything is made with the screen, so
// play allocates nothing.
class CatchFeedback : public eng::Component {
  public:
    static constexpr int kGlyphs = 4;  // a sign and three digits
    // A rising points label: its object is placed where the points were won, its animator
    // ("rise" or "sink") moves and fades the glyph sprites.
    struct Popup {
        eng::Ref<eng::GameObject> root;
        eng::Ref<eng::Animator> anim;
        eng::Ref<eng::SpriteRenderer> glyphs[kGlyphs];
    };

    eng::Ref<eng::ParticleSystem> pop;
    std::vector<Popup> popups;
    float glyphWidth = 0.4f;  // world units from one glyph to the next
    float halfWidth = 4.6f;   // a label stays this far from the middle of the screen
    // "hurt", "doredero", "lucky" and "evil" are states of the flash and the banner; "hurt" of
    // the shakes of the character's bodies, "chew" of the mouth; the lids blink while "awake".
    eng::Ref<eng::Animator> flash, banner, chew, blink;
    std::vector<eng::Ref<eng::Animator>> shakes;
    eng::Ref<PlayerController> player;

    static inline eng::Ref<CatchFeedback> instance;

    void awake() override;
    void start() override;
    void update() override;

    // Points won (or lost, when negative) by what was caught at `where`.
    void Caught(eng::Vec2 where, CollectableType kind, int points);
    void Hurt();
    void Transformed();
    void AmuletStarted(eng::Vec2 where, CollectableType kind);
    // A game that ended well: the Yumbler cheers.
    void Cheer();
    // The coins of the game fly from the middle of the screen to the coin counter (states
    // "fly1" to "fly3" of `coins`), and their "+N" rises under it.
    void CoinsEarned(int coins);

    eng::Ref<eng::Animator> coins;
    static constexpr int kFlyingCoins = 3;
    eng::Vec2 counterAt{3.3f, 6.3f};  // under the coin counter, in world units

    static eng::Color colorOf(CollectableType kind, bool golden);

  private:
    void showPoints(eng::Vec2 where, int points);
    void announce(const char* what);

    size_t next_ = 0;
};

}  // namespace game
