// The character at the bottom of a game screen.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/audio/sound.h"
#include "game/core/types.h"

namespace eng {
class Animator;
class Button;
class GameObject;
class ParticleSystem;
class SpriteRenderer;
}  // namespace eng

namespace game {

class GameManager;
class LevelController;
class SoundManager;

// The character at the bottom of a game screen. It stands on one of three lanes and glides to
// the lane the input selects, plays its eating, hit and lost poses when told, and can turn from
// the Yumbler into the Doredero and back.
//
// The lanes are world objects: their world x is where the character goes. `playerPos` is the
// object that moves between them (the character's own object when content leaves it empty).
class PlayerController : public eng::Component {
  public:
    eng::Ref<eng::Animator> playerAnim;
    eng::Ref<eng::GameObject> center, left, right;
    PlayerControls controls = PlayerControls::KEYBOARD;
    ControllerType controllerType = ControllerType::PC;
    eng::Ref<eng::Button> rightButton, leftButton;
    eng::Vec2 target;
    int pos = 0;  // 1 left, 0 centre, -1 right
    float speed = 0.2f;
    Sound eatingSound, damageSound;
    Sound cruncherCountdown;
    Sound cruncherTransformationIn, cruncherTransformationOut;
    std::string cruncherSprite;
    eng::Ref<eng::SpriteRenderer> playerSprite;
    eng::Ref<eng::ParticleSystem> fadeInParticles, fadeOutParticles;
    eng::Ref<eng::GameObject> eye1, eye2;
    bool moveLeft = false, moveRight = false;
    bool isCruncher = false;
    eng::Ref<eng::GameObject> playerPos;
    eng::Ref<SoundManager> soundManager;
    eng::Ref<LevelController> levelController;
    eng::Ref<GameManager> gameManager;

    static inline eng::Ref<PlayerController> instance;
    // The A and D keys change the form only in a developer run (`--dev`).
    static inline bool devKeys = false;

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;

    // Bound to the touch buttons' press and release.
    void MoveLeft() { moveLeft = true; }
    void MoveRight() { moveRight = true; }
    void StopMovingLeft() { moveLeft = false; }
    void StopMovingRight() { moveRight = false; }

    void Eat();
    void Damage();
    void Lost();
    // A game that ended well: the Yumbler is happy again (no crosses for eyes) and bounces.
    void Cheer();
    void TransformToCruncher();
    void TransformToYumbler();
    // One Doredero period of 20 s; the caller starts it.
    eng::Routine ReleaseCruncher();

    void describe(nlohmann::json& out) const override;

  private:
    bool cheering_ = false;  // the game ended well: the pose of a lost game stays away
    int chooseLane() const;
    eng::GameObject* lane() const;
    bool mayMove() const;
    void developerKeys();
    void scaleVolumes(float factor);
    void play(const Sound& sound) const;
    void burst(const eng::Ref<eng::ParticleSystem>& particles, eng::Color color) const;
};

}  // namespace game
