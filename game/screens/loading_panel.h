// Keeps a loading overlay lively while it is up.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/audio/sound.h"

namespace eng {
class GameObject;
class ParticleSystem;
class TextLabel;
}  // namespace eng

namespace game {

// Keeps a loading overlay lively while it is up: dots cycle after the loading text, and every
// 3 s one of four fruits pops up somewhere along the overlay for the player to tap and eat.
// Showing and hiding the overlay is up to whoever waits behind it.
class LoadingPanel : public eng::Component {
  public:
    bool interactable = false;  // the fruit toy is on
    eng::Ref<eng::TextLabel> arDots, enDots;
    eng::Ref<eng::GameObject> apple, watermelon, banana, mango;
    eng::Ref<eng::ParticleSystem> particles;
    Sound yumble;
    // Steps taken in the current fruit cycle; 1 to 4 name the fruit shown last.
    int32_t counter = 0;

    void start() override;

    // A tap on one of the fruits.
    void FruitClick(eng::GameObject& fruit);
    void DisableFruits();

    eng::Routine LoadingTextAnim();
    eng::Routine Reposition();

  private:
    // The fruit that `counter` names (1 apple ... 4 mango), or null.
    eng::GameObject* fruitNamed(int32_t step) const;
    void setDots(const char* dots);
    void popUp(eng::GameObject& fruit, float x);
};

}  // namespace game
