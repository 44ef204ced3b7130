// Bodies and objects kept in step around each physics step; trigger entries delivered.
#include "engine/world/physics.h"

#include <nlohmann/json.hpp>

namespace eng {

namespace {
// Links engine objects to physics bodies by handles and packed keys, and runs each step as create,
// push, simulate, pull, deliver. Components enabled without a body or collider queue themselves,
// and the next step makes what they need. The link list then carries positions both ways: objects
// drive static and other non-dynamic bodies, while dynamic bodies drive their objects unless code
// moved them. Disabling switches bodies and colliders off but keeps them; destroying a component
// removes what it made.
PhysicsVec2 toPhysics(Vec2 v) { return {v.x, v.y}; }
Vec2 fromPhysics(PhysicsVec2 v) { return {v.x, v.y}; }
uint64_t objectKey(const GameObject& o) { return Collider::keyOf(o.handle()); }
}  // namespace

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine) { engine.addSystem(this); }

PhysicsSystem::~PhysicsSystem() { engine_.removeSystem(this); }

void PhysicsSystem::track(GameObject& object, BodyId body, BodyType type, Rigidbody* rigidbody) {
    // Storing the current position as written means the first push leaves a new dynamic body alone
    // unless the object has moved since.
    links_.push_back({&object, rigidbody, body, type, object.worldPosition()});
}

void PhysicsSystem::untrack(BodyId body) {
    std::erase_if(links_, [&](const Link& l) { return l.body == body; });
}

void PhysicsSystem::physicsStep(double dt) {
    // Creation comes first so that new bodies take part in this step, and entries come last so
    // that listeners find objects already at their new positions.
    createPending();
    pushTransforms();
    world_.step(dt);
    pullTransforms();
    deliverEntries();
}

void PhysicsSystem::createPending() {
    for (size_t i = 0; i < pending_.size(); ++i) {
        Component* c = pending_[i].get();
        // Entries destroyed or disabled while waiting are dropped. A component enabled again later
        // queues itself once more, and one queued twice is harmless because body() and create() do
        // nothing the second time.
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* rb = dynamic_cast<Rigidbody*>(c)) rb->body();
        if (auto* collider = dynamic_cast<Collider*>(c)) collider->create();
    }
    pending_.clear();
}

void PhysicsSystem::pushTransforms() {
    for (Link& l : links_) {
        GameObject* o = l.object.get();
        if (!o) continue;
        // Sent on every step, which is how a change to the plain gravityScale field reaches the
        // body.
        if (Rigidbody* rb = l.rigidbody.get()) world_.setGravityScale(l.body, rb->gravityScale);
        const Vec2 p = o->worldPosition();
        // Dynamic bodies own their position unless code moved the object since the last step.
        if (l.type != BodyType::Dynamic || !(p == l.written)) {
            // Example: the last pull left a dynamic object at (2, 3). If it still reads (2, 3),
            // the body keeps its simulated position; if code put it at (5, 3), the body is moved
            // there before the step.
            world_.setPosition(l.body, toPhysics(p));
            l.written = p;
        }
    }
}

void PhysicsSystem::pullTransforms() {
    for (Link& l : links_) {
        GameObject* o = l.object.get();
        if (!o || l.type != BodyType::Dynamic || !world_.bodyEnabled(l.body)) continue;
        const Vec2 p = fromPhysics(world_.position(l.body));
        o->setWorldPosition(p);
        // Reads the position back instead of storing p, because the push compares exactly and any
        // rounding in the object's transform would otherwise look like a move made by code.
        l.written = o->worldPosition();
    }
}

void PhysicsSystem::deliverEntries() {
    for (const TriggerEvent& e : world_.entered()) {
        Ref<Collider> a = Collider::fromKey(e.a.collider);
        Ref<Collider> b = Collider::fromKey(e.b.collider);
        if (!a || !b) continue;
        engine_.reportTrigger(a->gameObject(), *b);
        // Listeners of the first report may destroy either collider, so both references are tested
        // again before the second.
        if (a && b) engine_.reportTrigger(b->gameObject(), *a);
    }
}

// ---- Rigidbody ------------------------------------------------------------------------------

BodyId Rigidbody::body() {
    if (body_.valid()) return body_;
    PhysicsSystem* physics = PhysicsSystem::of(engine());
    if (!physics) return {};
    BodyDef def;
    def.type = type;
    def.position = toPhysics(gameObject().worldPosition());
    def.gravityScale = gravityScale;
    def.linearVelocity = toPhysics(velocity);
    def.key = objectKey(gameObject());
    // A body made while its object is inactive starts disabled, and onEnable switches it on.
    def.enabled = gameObject().activeInHierarchy();
    body_ = physics->world().createBody(def);
    physics->track(gameObject(), body_, type, this);
    return body_;
}

void Rigidbody::setVelocity(Vec2 v) {
    velocity = v;
    if (PhysicsSystem* physics = PhysicsSystem::of(engine()); physics && body_.valid())
        physics->world().setLinearVelocity(body_, toPhysics(v));
}

void Rigidbody::onEnable() {
    PhysicsSystem* physics = PhysicsSystem::of(engine());
    if (!physics) return;
    if (!body_.valid()) {
        physics->schedule(this);
        return;
    }
    // The object may have moved while the body was off, and the pull skips disabled bodies, so the
    // body is placed before it rejoins the simulation.
    physics->world().setPosition(body_, toPhysics(gameObject().worldPosition()));
    physics->world().setBodyEnabled(body_, true);
}

void Rigidbody::onDisable() {
    if (PhysicsSystem* physics = PhysicsSystem::of(engine()); physics && body_.valid())
        physics->world().setBodyEnabled(body_, false);
}

void Rigidbody::onDestroy() {
    if (PhysicsSystem* physics = PhysicsSystem::of(engine()); physics && body_.valid()) {
        // The link goes before the body, so no later push or pull uses the id of a destroyed body.
        physics->untrack(body_);
        physics->world().destroyBody(body_);
    }
    body_ = {};
}

// ---- Collider -------------------------------------------------------------------------------

const std::string& Collider::tag() const { return gameObject().tag(); }

Collider* Collider::fromKey(uint64_t key) {
    // Undoes keyOf: index 5 with generation 2 packs to 0x0000000500000002, and the shift and the
    // truncation give back 5 and 2. The cast is unchecked, so pass only collider keys; body keys
    // name a GameObject.
    return static_cast<Collider*>(HandleTable::get({uint32_t(key >> 32), uint32_t(key)}));
}

void Collider::onEnable() {
    PhysicsSystem* physics = PhysicsSystem::of(engine());
    if (!physics) return;
    if (collider_.valid())
        physics->world().setColliderEnabled(collider_, true);
    else
        physics->schedule(this);
}

void Collider::create() {
    PhysicsSystem* physics = PhysicsSystem::of(engine());
    if (!physics || collider_.valid()) return;
    BodyId body;
    if (auto* rb = gameObject().getComponent<Rigidbody>()) {
        // body() creates the rigidbody's body on demand, so it doesn't matter which of the two
        // components was queued first.
        body = rb->body();
    } else {
        BodyDef def;
        def.type = BodyType::Static;
        def.position = toPhysics(gameObject().worldPosition());
        def.key = objectKey(gameObject());
        ownBody_ = physics->world().createBody(def);
        physics->track(gameObject(), ownBody_, BodyType::Static, nullptr);
        body = ownBody_;
    }
    ColliderDef def = shape == ColliderShape::Circle
                          ? ColliderDef::circle(radius, toPhysics(offset))
                          : ColliderDef::box({size.x / 2, size.y / 2}, toPhysics(offset));
    def.trigger = isTrigger;
    def.key = keyOf(handle());
    def.tag = tag();
    collider_ = physics->world().addCollider(body, def);
}

void Collider::onDisable() {
    // the body may have gone first, taking this collider with it
    if (PhysicsSystem* physics = PhysicsSystem::of(engine());
        physics && collider_.valid() && physics->world().exists(collider_))
        physics->world().setColliderEnabled(collider_, false);
}

void Collider::onDestroy() {
    PhysicsSystem* physics = PhysicsSystem::of(engine());
    if (!physics) return;
    if (collider_.valid() && physics->world().exists(collider_))
        physics->world().removeCollider(collider_);
    // Only a static body made in create() is destroyed here; a shared body belongs to the
    // Rigidbody, which may already have destroyed it together with this collider.
    if (ownBody_.valid()) {
        physics->untrack(ownBody_);
        physics->world().destroyBody(ownBody_);
    }
    collider_ = {};
    ownBody_ = {};
}

void Collider::describe(nlohmann::json& out) const {
    out["collider"] = {{"trigger", isTrigger}, {"enabled", enabled()}};
}

}  // namespace eng
