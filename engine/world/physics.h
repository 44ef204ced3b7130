// Physics in the world: the system stepping bodies with their objects; rigidbodies, colliders.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/platform/physics/physics_world.h"

namespace eng {

class Rigidbody;

// Steps the physics world in the engine's physics step and keeps bodies and objects in step:
// objects moved by code carry their bodies along, and dynamic bodies move their objects.
// Trigger entries reach the components of both objects after the step.
class PhysicsSystem final : public System {
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;

    PhysicsWorld& world() { return world_; }
    void physicsStep(double dt) override;

    // Bodies follow their objects; a component registers the body it made.
    void track(GameObject& object, BodyId body, BodyType type, Rigidbody* rigidbody);
    void untrack(BodyId body);
    // Bodies and colliders are made just before the next step, so that fields set right after
    // a component was added still count.
    void schedule(Component* component) { pending_.push_back(component); }

    static PhysicsSystem* of(Engine& engine) { return engine.system<PhysicsSystem>(); }

private:
    struct Link {
        Ref<GameObject> object;
        Ref<Rigidbody> rigidbody;  // empty for a collider's own static body
        BodyId body;
        BodyType type;
        Vec2 written;  // where the last step left a dynamic object
    };
    void createPending();
    void pushTransforms();
    void pullTransforms();
    void deliverEntries();

    Engine& engine_;
    PhysicsWorld world_;
    std::vector<Link> links_;
    std::vector<Ref<Component>> pending_;
};

// Makes its object a physics body: dynamic ones fall with the gravity scale (which may change at
// any time). A dynamic body needs a collider to have mass, as in Box2D.
class Rigidbody : public Component {
public:
    BodyType type = BodyType::Dynamic;
    float gravityScale = 1;
    Vec2 velocity;

    BodyId body();  // created on first use
    void setVelocity(Vec2 v);
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    BodyId body_;
};

// A circle or box on its object's body (or on a static body of its own when the object has no
// Rigidbody). The collider's tag is its object's tag.
class Collider : public Component {
public:
    ColliderShape shape = ColliderShape::Circle;
    float radius = 0.5f;
    Vec2 size{1, 1};
    Vec2 offset;
    bool isTrigger = true;

    const std::string& tag() const;
    bool live() const { return collider_.valid(); }
    void create();  // the shape is fixed from here on
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void describe(nlohmann::json& out) const override;

    static uint64_t keyOf(Handle h) { return (uint64_t(h.index) << 32) | h.generation; }
    static Collider* fromKey(uint64_t key);

private:
    ColliderId collider_;
    BodyId ownBody_;  // only when the object has no Rigidbody
};

}  // namespace eng
