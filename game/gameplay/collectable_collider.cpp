// The collectable's second trigger, which hands its contacts to the collectable.
#include "game/gameplay/collectable_collider.h"

#include "engine/core/object.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/world/physics.h"

namespace game {

namespace {
constexpr double kHideSeconds = 0.01;
}

// The collectable's picture and trigger sit on the parent's second child.
void CollectableCollider::start() {
    eng::GameObject* parent = gameObject().parent();
    eng::GameObject* body = parent ? parent->child(1) : nullptr;
    if (!body) return;
    parentCol = body->getComponent<eng::Collider>();
    parentSprite = body->getComponent<eng::SpriteRenderer>();
}

void CollectableCollider::onTriggerEnter(eng::Collider& other) {
    if (other.tag() == "Player" || other.tag() == "Terminator") StartCoroutine(hideParent());
}

eng::Routine CollectableCollider::hideParent() {
    if (parentCol) parentCol->setEnabled(false);
    if (parentSprite) parentSprite->setEnabled(false);
    co_await eng::waitSeconds(kHideSeconds);
    if (eng::GameObject* parent = gameObject().parent()) parent->setActive(false);
}

}  // namespace game
