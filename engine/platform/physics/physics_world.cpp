// The physics world on Box2D: bodies and colliders in reused slots, trigger entries gathered.
#include "engine/platform/physics/physics_world.h"

#include <box2d/box2d.h>

#include <functional>
#include <set>
#include <string>

#include "engine/core/log.h"

namespace eng {

namespace {

// Wraps a Box2D world behind handles made of a slot index and a generation. Each call looks up its
// slot, then acts on the Box2D body or fixture held there; fixtures carry their collider's slot
// index, which leads a contact back to the engine's keys. A step clears the entry list and Box2D
// refills it through the contact listener. Body slots list their colliders and collider slots name
// their body, so both sides must change together.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Entries a step can hold before the list has to grow; far more than a busy game frame makes.
constexpr std::size_t kEventCapacity = 256;
// The highest index rather than 0, because 0 is a real slot.
constexpr std::uint32_t kNoBody = UINT32_MAX;

b2Vec2 toB2(PhysicsVec2 v) {
    return {v.x, v.y};
}
PhysicsVec2 fromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

b2BodyType toB2(BodyType type) {
    switch (type) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            return b2_dynamicBody;
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return b2_staticBody;
}

// Looks only at the measure the shape uses: a circle's half size is ignored, and a box with half
// size 0.5 x 0 is refused. NaN fails too, as its comparisons are false.
bool hasPositiveSize(const ColliderDef& def) {
    if (def.shape == ColliderShape::Circle) return def.radius > 0.0f;
    return def.halfSize.x > 0.0f && def.halfSize.y > 0.0f;
}

struct BodySlot {
    // Starts at 1, so the empty handle with generation 0 does not match a fresh slot.
    std::uint32_t generation = 1;
    b2Body* body = nullptr;  // null while the slot is free
    std::uint64_t key = 0;
    // Slot indices of the body's colliders, switched off ones included; destroyBody releases them
    // through this list.
    std::vector<std::uint32_t> colliders{};
};

struct ColliderSlot {
    std::uint32_t generation = 1;
    std::uint32_t body = kNoBody;  // kNoBody while the slot is free
    ColliderDef def{};             // def.tag points at the world's copy of the tag
    b2Fixture* fixture = nullptr;  // null while the collider is switched off
};

// Slots are reused through a free list; bumping the generation on release makes old handles
// miss.
template <class Slot>
class SlotPool {
  public:
    // The last slot freed is reused first. Growing may move every slot, so a reference taken from
    // this pool earlier must not be used after this call.
    std::uint32_t acquire() {
        if (free_.empty()) {
            slots_.emplace_back();
            return static_cast<std::uint32_t>(slots_.size() - 1);
        }
        std::uint32_t index = free_.back();
        free_.pop_back();
        return index;
    }
    void release(std::uint32_t index) {
        Slot& slot = slots_[index];
        // Resets everything but the generation. A handle {3, 1} stops matching once slot 3 is
        // released and stands at generation 2.
        slot = Slot{.generation = slot.generation + 1};
        free_.push_back(index);
    }
    Slot& operator[](std::uint32_t index) { return slots_[index]; }
    // A free slot can match as well, since its generation is already the next one to be handed
    // out; callers therefore also check that the slot is in use.
    Slot* find(std::uint32_t index, std::uint32_t generation) {
        if (index >= slots_.size() || slots_[index].generation != generation) return nullptr;
        return &slots_[index];
    }

  private:
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace

struct PhysicsWorld::Impl : b2ContactListener {
    // Tags are never erased, and a set does not move its strings, so views into them hold as long
    // as the world. The transparent comparison finds a tag without building a string.
    std::set<std::string, std::less<>> tags;
    SlotPool<BodySlot> bodies;
    SlotPool<ColliderSlot> colliders;
    std::vector<TriggerEvent> entered;
    b2World world{b2Vec2(0.0f, -kGravity)};  // destroyed first, while the slots still exist

    Impl() {
        entered.reserve(kEventCapacity);
        // Box2D keeps this raw pointer, so the Impl must stay at one address; it lives on the heap
        // behind impl_.
        world.SetContactListener(this);
        world.SetAllowSleeping(false);
    }

    // Called by Box2D while it steps: only record, never call out.
    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (!a->IsSensor() && !b->IsSensor()) return;
        entered.push_back({side(a), side(b)});
    }

    // Needs no generation check, because a fixture exists only while its collider and body slots
    // are in use. Keys are copied, so the entry stays readable after either is destroyed.
    TriggerSide side(b2Fixture* fixture) {
        auto index = static_cast<std::uint32_t>(fixture->GetUserData().pointer);
        const ColliderSlot& slot = colliders[index];
        return {slot.def.key, bodies[slot.body].key, slot.def.tag};
    }

    std::string_view intern(std::string_view tag) {
        auto it = tags.find(tag);
        if (it == tags.end()) it = tags.emplace(tag).first;
        return *it;
    }

    BodySlot* find(BodyId id, const char* what) {
        BodySlot* slot = bodies.find(id.index, id.generation);
        if (slot && slot->body) return slot;
        Log::warning(std::string("physics: ") + what + " on a body that does not exist");
        return nullptr;
    }

    ColliderSlot* find(ColliderId id, const char* what) {
        ColliderSlot* slot = colliders.find(id.index, id.generation);
        if (slot && slot->body != kNoBody) return slot;
        Log::warning(std::string("physics: ") + what + " on a collider that does not exist");
        return nullptr;
    }

    // Builds the fixture from the stored definition, so a collider switched back on returns as it
    // was. The slot must have no fixture yet. CreateFixture clones the shape, which lets both
    // shapes be locals.
    void attachFixture(ColliderSlot& slot, std::uint32_t index) {
        b2CircleShape circle;
        b2PolygonShape box;
        b2FixtureDef fixture;
        const ColliderDef& def = slot.def;
        if (def.shape == ColliderShape::Circle) {
            circle.m_radius = def.radius;
            circle.m_p = toB2(def.offset);
            fixture.shape = &circle;
        } else {
            box.SetAsBox(def.halfSize.x, def.halfSize.y, toB2(def.offset), 0.0f);
            fixture.shape = &box;
        }
        fixture.isSensor = def.trigger;
        // Mass follows area: a box with half size 0.5 x 0.5 covers one square unit and adds a mass
        // of 1, triggers included.
        fixture.density = 1.0f;
        fixture.userData.pointer = index;
        slot.fixture = bodies[slot.body].body->CreateFixture(&fixture);
    }

    // Destroying the fixture ends its contacts, so switching it back on (even before the next
    // step) makes new ones that begin afresh.
    void detachFixture(ColliderSlot& slot) {
        if (!slot.fixture) return;
        bodies[slot.body].body->DestroyFixture(slot.fixture);
        slot.fixture = nullptr;
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

// Defined here because deleting the Impl needs its complete type.
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::createBody(const BodyDef& def) {
    b2BodyDef body;
    body.type = toB2(def.type);
    body.position = toB2(def.position);
    body.angle = def.rotation;
    body.gravityScale = def.gravityScale;
    body.linearVelocity = toB2(def.linearVelocity);
    body.enabled = def.enabled;
    std::uint32_t index = impl_->bodies.acquire();
    BodySlot& slot = impl_->bodies[index];
    slot.body = impl_->world.CreateBody(&body);
    slot.key = def.key;
    return {index, slot.generation};
}

void PhysicsWorld::destroyBody(BodyId id) {
    BodySlot* slot = impl_->find(id, "destroyBody");
    if (!slot) return;
    // Only the slots are released; the fixtures go with the Box2D body below. The body's own slot
    // comes last, as its release clears both this list and the body pointer.
    for (std::uint32_t collider : slot->colliders) impl_->colliders.release(collider);
    impl_->world.DestroyBody(slot->body);  // takes the fixtures with it
    impl_->bodies.release(id.index);
}

bool PhysicsWorld::exists(BodyId id) const {
    const BodySlot* slot = impl_->bodies.find(id.index, id.generation);
    return slot && slot->body;
}

void PhysicsWorld::setPosition(BodyId id, PhysicsVec2 position) {
    if (BodySlot* slot = impl_->find(id, "setPosition")) {
        // SetTransform sets position and angle together, so the current angle is passed back to
        // keep it.
        slot->body->SetTransform(toB2(position), slot->body->GetAngle());
    }
}

PhysicsVec2 PhysicsWorld::position(BodyId id) const {
    const BodySlot* slot = impl_->find(id, "position");
    return slot ? fromB2(slot->body->GetPosition()) : PhysicsVec2{};
}

float PhysicsWorld::rotation(BodyId id) const {
    const BodySlot* slot = impl_->find(id, "rotation");
    return slot ? slot->body->GetAngle() : 0.0f;
}

void PhysicsWorld::setLinearVelocity(BodyId id, PhysicsVec2 velocity) {
    if (BodySlot* slot = impl_->find(id, "setLinearVelocity")) {
        slot->body->SetLinearVelocity(toB2(velocity));
    }
}

PhysicsVec2 PhysicsWorld::linearVelocity(BodyId id) const {
    const BodySlot* slot = impl_->find(id, "linearVelocity");
    return slot ? fromB2(slot->body->GetLinearVelocity()) : PhysicsVec2{};
}

void PhysicsWorld::setGravityScale(BodyId id, float scale) {
    if (BodySlot* slot = impl_->find(id, "setGravityScale")) slot->body->SetGravityScale(scale);
}

void PhysicsWorld::setBodyEnabled(BodyId id, bool enabled) {
    // Leaves each collider's own switch alone, so those switched off stay off when the body
    // returns.
    if (BodySlot* slot = impl_->find(id, "setBodyEnabled")) slot->body->SetEnabled(enabled);
}

bool PhysicsWorld::bodyEnabled(BodyId id) const {
    const BodySlot* slot = impl_->find(id, "bodyEnabled");
    return slot && slot->body->IsEnabled();
}

ColliderId PhysicsWorld::addCollider(BodyId body, const ColliderDef& def) {
    if (!impl_->find(body, "addCollider")) return {};
    if (!hasPositiveSize(def)) {
        Log::error("physics: a collider needs a positive radius or half size");
        return {};
    }
    std::uint32_t index = impl_->colliders.acquire();
    ColliderSlot& slot = impl_->colliders[index];
    slot.body = body.index;
    slot.def = def;
    // The copied definition still views the caller's tag, which may not outlive this call, so it
    // is pointed at the world's copy.
    slot.def.tag = impl_->intern(def.tag);
    impl_->bodies[body.index].colliders.push_back(index);
    // A collider that starts switched off still gets a slot and a handle, just no fixture.
    if (def.enabled) impl_->attachFixture(slot, index);
    return {index, slot.generation};
}

void PhysicsWorld::removeCollider(ColliderId id) {
    ColliderSlot* slot = impl_->find(id, "removeCollider");
    if (!slot) return;
    // Left in the list, the index would be released a second time by destroyBody, perhaps when the
    // slot already serves another collider.
    std::erase(impl_->bodies[slot->body].colliders, id.index);
    impl_->detachFixture(*slot);
    impl_->colliders.release(id.index);
}

bool PhysicsWorld::exists(ColliderId id) const {
    const ColliderSlot* slot = impl_->colliders.find(id.index, id.generation);
    return slot && slot->body != kNoBody;
}

void PhysicsWorld::setColliderEnabled(ColliderId id, bool enabled) {
    ColliderSlot* slot = impl_->find(id, "setColliderEnabled");
    // Switching on twice would create a second fixture and lose track of the first.
    if (!slot || slot->def.enabled == enabled) return;
    slot->def.enabled = enabled;
    if (enabled) {
        impl_->attachFixture(*slot, id.index);
    } else {
        impl_->detachFixture(*slot);
    }
}

// Tells the collider's own switch, which may be on while its body is disabled.
bool PhysicsWorld::colliderEnabled(ColliderId id) const {
    const ColliderSlot* slot = impl_->find(id, "colliderEnabled");
    return slot && slot->def.enabled;
}

void PhysicsWorld::step(double dt) {
    // Clearing keeps the reserved memory. Callers must read or copy the entries before the next
    // step.
    impl_->entered.clear();
    impl_->world.Step(static_cast<float>(dt), kVelocityIterations, kPositionIterations);
}

const std::vector<TriggerEvent>& PhysicsWorld::entered() const {
    return impl_->entered;
}

}  // namespace eng
