// What a collectable does when it meets the player or the ground: score, damage, effects.
#include "game/gameplay/collecable_controller.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/world/physics.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/catch_feedback.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"

namespace game {

namespace {

// Turns a falling object's trigger contact into its effect on the game, and spins and paints it
// meanwhile. A contact is sorted by the other collider's tag and handed to a coroutine, which
// changes the score or the hit count at once, then hides the object, waits and deactivates it.
// Amulets instead set a flag on the drop spawner for fifteen seconds. That flag is shared state:
// the spawner picks its next drops by it, and here it decides golden pictures, doubled points and
// whether a missed fruit costs anything.
constexpr double kHideSeconds = 0.1;
constexpr double kAmuletSeconds = 15;
constexpr double kDeactivateSeconds = 0.8;
constexpr int kCruncherBonus = 10;  // the Doredero eats obstacles for ten times their points
constexpr float kEatPitchMin = 0.8f, kEatPitchMax = 1.0f;
constexpr float kLuckyPitch = 2, kEvilPitch = 1;

void fire(const eng::Ref<eng::Animator>& animator) {
    if (animator) animator->setTrigger("trigger");
}
void fadeIn(const eng::Ref<eng::Animator>& animator, bool on) {
    if (animator) animator->setBool("fade_in", on);
}

}  // namespace

// A kind that is neither fruit nor obstacle is handled as an amulet on touching the player, so a
// new fruit or obstacle kind must be added to one of these two tests.
bool CollecableController::isFruit(CollectableType kind) {
    return kind == CollectableType::item1 || kind == CollectableType::item2 ||
           kind == CollectableType::item3;
}

bool CollecableController::isObstacle(CollectableType kind) {
    return kind == CollectableType::obstacle1 || kind == CollectableType::obstacle2 ||
           kind == CollectableType::obstacle3;
}

void CollecableController::start() {
    lvlController = LevelController::instance;
    gameManager = GameManager::instance;
    playerController = PlayerController::instance;
    soundManager = SoundManager::instance;
    rend = gameObject().getComponent<eng::SpriteRenderer>();
    col = gameObject().getComponent<eng::Collider>();
}

// Null without a level controller or a spawner, so callers test the result before use.
DropsController* CollecableController::drops() const {
    return lvlController ? lvlController->drops.get() : nullptr;
}

// A full turn of `rotationSpeed` in every frame in which game time runs; none while paused.
void CollecableController::update() {
    if (engine().time().deltaTime() > 0) {
        float& angle = transform().localRotation;
        // The remainder keeps the angle within one turn: 350 degrees plus a step of 15 gives 5.
        angle = std::fmod(angle + rotationSpeed, 360.0f);
    }
    if (!rend) return;
    const DropsController* spawner = drops();
    const std::string& picture = spawner && spawner->lucky ? goldenFruit : fruit;
    if (rend->sprite != picture) rend->sprite = picture;
}

void CollecableController::onTriggerEnter(eng::Collider& other) {
    const std::string& tag = other.tag();
    const Touch touch = tag == "Player"       ? Touch::Player
                        : tag == "Terminator" ? Touch::Terminator
                                              : Touch::Other;
    // The tag is reduced to a plain value first, so the coroutine keeps no reference to the other
    // collider across its waits.
    StartCoroutine(contact(touch));
}

eng::Routine CollecableController::contact(Touch touch) {
    GameManager* gm = gameManager.get();
    // Once the game has failed, what is still in the air falls on untouched.
    if (!gm || gm->failed) co_return;
    if (touch == Touch::Other) {
        // Any other contact leaves the object visible and falling, still able to meet the player
        // or the ground.
        gm->UpdateHUD();
        co_return;
    }
    if (touch == Touch::Player) {
        if (!isFruit(type) && !isObstacle(type)) {
            AmuFadeIn();
            co_await eng::waitSeconds(kAmuletSeconds);
            AmuFadeOut();
            // The manager is looked up again because fifteen seconds have passed since `gm` was
            // read, and the screen may have changed.
            if (GameManager* now = GameManager::instance.get()) now->UpdateHUD();
            co_return;
        }
        if (isFruit(type))
            eatFruit(*gm);
        else
            hitObstacle(*gm);
    } else {
        // An amulet that reaches the ground also comes here; it costs nothing and is put away like
        // a fruit.
        missed(*gm);
    }
    // Hiding comes before the wait because it also disables the collider, so the object should not
    // score again during the 0.1 s it remains active.
    hide();
    co_await eng::waitSeconds(kHideSeconds);
    // Being inactive is what marks a pooled object as free for the spawner's next release.
    gameObject().setActive(false);
    if (GameManager* now = GameManager::instance.get()) now->UpdateHUD();
}

void CollecableController::eatFruit(GameManager& gm) {
    DropsController* spawner = drops();
    // Doubling needs both the mode and the lucky flag: a 3-point fruit then adds 6, otherwise 3.
    const bool doubled = spawner && spawner->mode == LevelMode::VivureVorira && spawner->lucky;
    gm.scores = eng::addSaturating(gm.scores, doubled ? 2 * points : points);
    feedback(doubled ? 2 * points : points);
    if (doubled) fire(spawner->x2Text);
    if (PlayerController* player = playerController.get()) {
        player->eatingSound.pitch = engine().random().range(kEatPitchMin, kEatPitchMax);
        play(player->eatingSound);
        player->Eat();
    }
}

void CollecableController::hitObstacle(GameManager& gm) {
    PlayerController* player = playerController.get();
    DropsController* spawner = drops();
    if (player && player->isCruncher) {
        play(player->eatingSound);
        player->Eat();
        // In the Doredero form an obstacle worth 2 points adds 20 and causes no hit; the early
        // return skips the damage below.
        gm.scores = eng::addSaturating(gm.scores, kCruncherBonus * points);
        feedback(kCruncherBonus * points);
        if (spawner) fire(spawner->plus10Text);
        return;
    }
    // In `VivureVorira`, or without a spawner, an obstacle adds to the hits; in the other mode it
    // takes points off the score.
    const bool damage = !spawner || spawner->mode == LevelMode::VivureVorira;
    if (damage)
        gm.hits += points;
    else
        gm.scores -= points;
    // Hits are not points, so the damage case reports 0 and only a score loss is passed on as a
    // negative number.
    feedback(damage ? 0 : -points);
    if (player) {
        player->eatingSound.pitch = engine().random().range(kEatPitchMin, kEatPitchMax);
        play(player->damageSound);
        player->Damage();
    }
}

// A fruit that reaches the ground in Zureza Zozezi costs its points, unless an amulet effect
// is on.
void CollecableController::missed(GameManager& gm) const {
    const DropsController* spawner = drops();
    if (isFruit(type) && spawner && spawner->mode == LevelMode::VivureVorira && !spawner->lucky &&
        !spawner->badluck)
        gm.scores -= points;
}

void CollecableController::feedback(int gained) const {
    if (CatchFeedback* fx = CatchFeedback::instance.get())
        fx->Caught(gameObject().worldPosition(), type, gained);
}

void CollecableController::hide() {
    if (col) col->setEnabled(false);
    if (rend) rend->setEnabled(false);
}

void CollecableController::play(const Sound& sound) const {
    if (soundManager) soundManager->PlayCertainClip(sound);
}

void CollecableController::AmuFadeIn() {
    if (CatchFeedback* fx = CatchFeedback::instance.get())
        fx->AmuletStarted(gameObject().worldPosition(), type);
    if (DropsController* spawner = drops()) {
        if (type == CollectableType::evilAmulet) {
            // Both amulet kinds share this sound object, so the pitch is set before each play;
            // otherwise the last value used would remain.
            spawner->amuFadeinSound.pitch = kEvilPitch;
            play(spawner->amuFadeinSound);
            play(spawner->evilLaughsSound);
            spawner->badluck = true;
            fadeIn(spawner->evilAmuletBG, true);
            if (spawner->evilFace) spawner->evilFace->setActive(true);
        } else {
            spawner->amuFadeinSound.pitch = kLuckyPitch;
            play(spawner->amuFadeinSound);
            spawner->lucky = true;
            fadeIn(spawner->luckyAmuletBG, true);
            fadeIn(spawner->amuletLight, true);
        }
    }
    // The amulet stays active, unseen and untouchable, while its effect runs.
    hide();
}

void CollecableController::AmuFadeOut() {
    if (DropsController* spawner = drops()) {
        if (type == CollectableType::evilAmulet) {
            spawner->amuFadeinSound.pitch = kEvilPitch;
            play(spawner->amuFadeinSound);
            fadeIn(spawner->evilAmuletBG, false);
            if (spawner->evilFace) spawner->evilFace->setActive(false);
            spawner->badluck = false;
        } else {
            spawner->amuFadeoutSound.pitch = kLuckyPitch;
            play(spawner->amuFadeoutSound);
            fadeIn(spawner->luckyAmuletBG, false);
            fadeIn(spawner->amuletLight, false);
            spawner->lucky = false;
        }
    }
    // Done even without a spawner, so the hidden amulet never stays active after its time; the
    // spawner's `Activator` turns collider and picture back on at the next release.
    gameObject().setActive(false);
}

eng::Routine CollecableController::waitForDeactive() {
    co_await eng::waitSeconds(kDeactivateSeconds);
    gameObject().setActive(false);
}

}  // namespace game
