// A second, simpler trigger on a child of a collectable.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace eng {
class Collider;
class SpriteRenderer;
}  // namespace eng

namespace game {

// A second, simpler trigger on a child of a collectable: on touching the player or the ground
// it hides its collectable (the parent's second child) and deactivates the parent.
class CollectableCollider : public eng::Component {
  public:
    eng::Ref<eng::Collider> parentCol;
    eng::Ref<eng::SpriteRenderer> parentSprite;

    void start() override;
    void onTriggerEnter(eng::Collider& other) override;

  private:
    eng::Routine hideParent();
};

}  // namespace game
