// Everything that falls in a game: fruits, obstacles and the two amulets.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/audio/sound.h"
#include "game/core/types.h"

namespace eng {
class Collider;
class SpriteRenderer;
}  // namespace eng

namespace game {

class DropsController;
class GameManager;
class LevelController;
class PlayerController;
class SoundManager;

// Everything that falls in a game: fruits, obstacles and the two amulets. It spins while it
// falls and shows its golden picture while a lucky effect is on. When it touches the player it
// applies its effect (score, damage, or a 15-s amulet effect), when it reaches the ground a
// missed fruit may cost points; then it hides, deactivates and has the display refreshed.
class CollecableController : public eng::Component {
  public:
    int points = 1;
    CollectableType type = CollectableType::item1;
    float rotationSpeed = 0;  // degrees per frame
    std::string fruit, goldenFruit;
    eng::Ref<eng::SpriteRenderer> rend;
    eng::Ref<eng::Collider> col;
    eng::Ref<LevelController> lvlController;
    eng::Ref<GameManager> gameManager;
    eng::Ref<PlayerController> playerController;
    eng::Ref<SoundManager> soundManager;

    void start() override;
    void update() override;
    void onTriggerEnter(eng::Collider& other) override;

    void AmuFadeIn();
    void AmuFadeOut();
    // Deactivates the object 0.8 s later; for content to start.
    eng::Routine waitForDeactive();

    static bool isFruit(CollectableType kind);
    static bool isObstacle(CollectableType kind);

  private:
    enum class Touch { Player, Terminator, Other };
    eng::Routine contact(Touch touch);
    void eatFruit(GameManager& gm);
    void hitObstacle(GameManager& gm);
    void missed(GameManager& gm) const;
    // Shows the catch where it happened, with the points it won or lost.
    void feedback(int gained) const;
    void hide();
    DropsController* drops() const;
    void play(const Sound& sound) const;
};

}  // namespace game
