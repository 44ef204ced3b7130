// The 2D physics of one game on Box2D: bodies, colliders, fixed steps and trigger entries.
#pragma once

#include <memory>
#include <vector>

#include "engine/platform/physics/physics_types.h"

namespace eng {

// The 2D physics of one game: bodies with circle and box colliders, stepped at a fixed rate,
// reporting which triggers started to overlap during each step.
//
// Trigger entries are gathered while Box2D steps and handed out afterwards through entered(),
// so nothing outside this class ever runs inside Box2D's callbacks, and bodies and colliders may
// be created or destroyed freely between steps. Each entry carries keys, never Box2D pointers.
//
// Sleeping is switched off: a teleported player at rest must still find the fruit resting in
// its lane, and the world is small enough that waking everything costs nothing worth saving.
class PhysicsWorld {
  public:
    static constexpr double kFixedStep = 0.02;
    static constexpr float kGravity = 9.81f;  // downwards

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Handles that name nothing (destroyed, or never made) are ignored with a warning; reads on
    // them give zeros.
    BodyId createBody(const BodyDef& def);
    void destroyBody(BodyId body);  // and its colliders
    bool exists(BodyId body) const;

    void setPosition(BodyId body, PhysicsVec2 position);  // a teleport: no sweep in between
    PhysicsVec2 position(BodyId body) const;
    float rotation(BodyId body) const;
    void setLinearVelocity(BodyId body, PhysicsVec2 velocity);
    PhysicsVec2 linearVelocity(BodyId body) const;
    void setGravityScale(BodyId body, float scale);
    // A disabled body neither moves nor touches anything; enabled again while overlapping a
    // trigger, it reports a fresh entry on the next step.
    void setBodyEnabled(BodyId body, bool enabled);
    bool bodyEnabled(BodyId body) const;

    // Returns the empty handle (and logs an error) for a non-positive radius or half size.
    ColliderId addCollider(BodyId body, const ColliderDef& def);
    void removeCollider(ColliderId collider);
    bool exists(ColliderId collider) const;
    // Switching a collider off and on again, even within one step, reports a fresh entry for
    // whatever trigger it still overlaps.
    void setColliderEnabled(ColliderId collider, bool enabled);
    bool colliderEnabled(ColliderId collider) const;

    // Advances by dt seconds (kFixedStep in play) and replaces entered() with this step's entries.
    void step(double dt);
    const std::vector<TriggerEvent>& entered() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
