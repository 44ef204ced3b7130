// The character: three lanes, its looks, the Doredero form and a lost game's pose.
#include "game/gameplay/player_controller.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/show.h"
#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/core/engine.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/catch_feedback.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/replay/replay_system.h"

namespace game {

using eng::show;

namespace {

// Doredero purple going in, Yumbler yellow coming out.
constexpr eng::Color kFadeInColor{0.55f, 0.25f, 0.85f, 1};
constexpr eng::Color kFadeOutColor{1.0f, 0.85f, 0.2f, 1};
// The eating and hurt sounds are quieter while the Doredero is out.
constexpr float kCruncherVolume = 0.25f;
// The form lasts 20 seconds in all: these 16, then one second for each of the 4 beeps.
constexpr double kCruncherSeconds = 16;
constexpr int kCountdownBeeps = 4;
constexpr float kCountdownPitch = 1.3f;

// The clamp keeps the result between the two points: a factor above 1 lands on `to` and never
// overshoots, one below 0 stays at `from`.
eng::Vec2 lerp(eng::Vec2 from, eng::Vec2 to, float t) {
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

void PlayerController::awake() {
    instance = this;
}

void PlayerController::start() {
    soundManager = SoundManager::instance;
    levelController = LevelController::instance;
    gameManager = GameManager::instance;
    show(leftButton, false);
    show(rightButton, false);
    // The eyes are found by position, as the first two children of this object's first child, so
    // reordering those children breaks the lost pose. They stay hidden until Lost() shows them.
    if (eng::GameObject* face = gameObject().child(0)) {
        eye1 = face->child(0);
        eye2 = face->child(1);
    }
    show(eye1, false);
    show(eye2, false);
    if (controls == PlayerControls::TOUCH) {
        show(leftButton, true);
        show(rightButton, true);
    }
    if (playerSprite) {
        playerSprite->setEnabled(true);
        playerSprite->sprite = cruncherSprite;
    }
    // fixedUpdate() moves `playerPos`; when none is assigned, the component's own object is the
    // one that moves.
    if (!playerPos) playerPos = &gameObject();
}

// Left wins over right; with nothing held the character returns to the centre.
int PlayerController::chooseLane() const {
    const eng::Input* input = eng::Input::of(engine());
    // Lanes are coded 1 for left, 0 for centre and -1 for right, and lane() relies on the same
    // code. With both arrow keys held the first test wins, which gives 1.
    switch (controls) {
        case PlayerControls::KEYBOARD:
            if (!input) return 0;
            return input->getKey(eng::Key::Left) ? 1 : input->getKey(eng::Key::Right) ? -1 : 0;
        case PlayerControls::TOUCH:
            return moveLeft ? 1 : moveRight ? -1 : 0;
        case PlayerControls::JOYSTICK:
            if (!input) return 0;
            return input->getAxis("PS4 L1") != 0 ? 1 : input->getAxis("PS4 R1") != 0 ? -1 : 0;
    }
    return 0;
}

// Null for a lane object that is not set or a `pos` outside -1 to 1; the movement code then leaves
// the character where it is.
eng::GameObject* PlayerController::lane() const {
    switch (pos) {
        case -1:
            return right.get();
        case 0:
            return center.get();
        case 1:
            return left.get();
        default:
            return nullptr;
    }
}

void PlayerController::update() {
    // The chosen lane passes through the replay system, and its answer is what counts: movement
    // reads `pos`, never the input directly.
    pos = replay::lane(engine(), chooseLane());
    if (controls == PlayerControls::JOYSTICK && controllerType == ControllerType::Switch)
        if (eng::GameObject* to = lane()) {
            const eng::Vec2 here = gameObject().worldPosition();
            target = {to->worldPosition().x, here.y};
            gameObject().setWorldPosition(lerp(here, target, speed));
        }
    if (devKeys) developerKeys();
}

// Each press changes the form once, and only from the other form, so holding a key never
// scales the sound volumes again and again.
void PlayerController::developerKeys() {
    const eng::Input* input = eng::Input::of(engine());
    if (!input) return;
    if (input->getKeyDown(eng::Key::A)) {
        if (!isCruncher) TransformToCruncher();
    } else if (input->getKeyDown(eng::Key::D)) {
        if (isCruncher) TransformToYumbler();
    }
}

// The character stands still before the start prompt sets the game running and again once the game
// is lost or finished. Before start() has filled the references the answer is false as well.
bool PlayerController::mayMove() const {
    const GameManager* gm = gameManager.get();
    return gm && !gm->failed && !gm->finish && levelController && levelController->gameRunning();
}

// The character covers a constant fraction of the remaining distance per step and keeps its
// height.
void PlayerController::fixedUpdate() {
    if (!mayMove() || !playerPos) return;
    eng::GameObject* to = lane();
    if (!to) return;
    const eng::Vec2 here = playerPos->worldPosition();
    // Only x comes from the lane. With `speed` 0.5, a character at x 0 heading for x 8 goes to 4,
    // then 6, then 7: fast at first, then ever slower.
    target = {to->worldPosition().x, here.y};
    playerPos->setWorldPosition(lerp(here, target, speed));
}

void PlayerController::Eat() {
    if (playerAnim) playerAnim->setTrigger(isCruncher ? "cruncher_eating" : "eating");
}

void PlayerController::Damage() {
    if (playerAnim) playerAnim->setTrigger("hit");
    if (CatchFeedback* fx = CatchFeedback::instance.get()) fx->Hurt();
}

// LevelController::update() calls this on every frame while the game is lost, so whatever is added
// here must bear repetition. Setting the pose and the eyes again changes nothing, but each call
// starts another UpdateFFHighscore() routine.
void PlayerController::Lost() {
    if (!cheering_) {  // a lost game that set a record cheers instead
        if (playerAnim) playerAnim->setBool("lost", true);
        show(eye1, true);
        show(eye2, true);
    }
    if (gameManager) StartCoroutine(gameManager->UpdateFFHighscore());
}

void PlayerController::Cheer() {
    // Lost() may already have run and will be called again, so the flag keeps it from restoring
    // the lost pose, while the lines below undo what it has shown so far.
    cheering_ = true;
    if (playerAnim) {
        playerAnim->setBool("lost", false);
        playerAnim->setBool("happy", true);
    }
    show(eye1, false);
    show(eye2, false);
}

// Multiplies the stored volumes in place, so each reduction needs exactly one matching increase. A
// volume of 0.8 becomes 0.2 with factor 0.25 and returns to 0.8 with factor 4. The spawner's drop
// sound is scaled along with the character's own.
void PlayerController::scaleVolumes(float factor) {
    eatingSound.volume *= factor;
    damageSound.volume *= factor;
    if (levelController && levelController->drops)
        levelController->drops->DropSound.volume *= factor;
}

void PlayerController::play(const Sound& sound) const {
    if (soundManager) soundManager->PlayCertainClip(sound);
}

void PlayerController::burst(const eng::Ref<eng::ParticleSystem>& particles,
                             eng::Color color) const {
    if (particles) particles->play(gameObject().worldPosition(), color);
}

void PlayerController::TransformToCruncher() {
    isCruncher = true;
    scaleVolumes(kCruncherVolume);
    play(cruncherTransformationIn);
    burst(fadeInParticles, kFadeInColor);
    if (CatchFeedback* fx = CatchFeedback::instance.get()) fx->Transformed();
    if (playerAnim) playerAnim->setBool("is_cruncher", true);
}

void PlayerController::TransformToYumbler() {
    isCruncher = false;
    // The inverse of the factor used on the way in, 1 / 0.25 = 4. A call without an earlier
    // TransformToCruncher() would leave the sounds four times too loud.
    scaleVolumes(1 / kCruncherVolume);
    play(cruncherTransformationOut);
    burst(fadeOutParticles, kFadeOutColor);
    if (playerAnim) playerAnim->setBool("is_cruncher", false);
}

// Sixteen seconds of Doredero, then four countdown beeps a second apart, then the Yumbler again.
eng::Routine PlayerController::ReleaseCruncher() {
    TransformToCruncher();
    co_await eng::waitSeconds(kCruncherSeconds);
    cruncherCountdown.pitch = kCountdownPitch;
    // The wait follows each beep, so the beeps come 16, 17, 18 and 19 seconds after the change and
    // the Yumbler returns at 20, a second after the last one.
    for (int beep = 0; beep < kCountdownBeeps; ++beep) {
        play(cruncherCountdown);
        co_await eng::waitSeconds(1);
    }
    TransformToYumbler();
}

void PlayerController::describe(nlohmann::json& out) const {
    // `controls` is written as the number of its enumerator, so reordering PlayerControls changes
    // this output.
    out["player"] = {{"pos", pos}, {"isCruncher", isCruncher}, {"controls", int(controls)}};
}

}  // namespace game
