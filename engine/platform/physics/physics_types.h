// Physics units, body and collider definitions, and the handles that name them in a physics world.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace eng {

// Physics units: the playfield is 10.8 x 19.2 units with y pointing up.
struct PhysicsVec2 {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(PhysicsVec2, PhysicsVec2) = default;
};

// Box2D only makes contacts when at least one of the two bodies is dynamic: a kinematic trigger
// passing over a static one (or another kinematic one) reports nothing. That is why falling
// collectables are dynamic bodies and the player is kinematic.
enum class BodyType { Static, Kinematic, Dynamic };

struct BodyDef {
    BodyType type = BodyType::Dynamic;
    PhysicsVec2 position{};
    float rotation = 0.0f;  // radians, counter-clockwise
    float gravityScale = 1.0f;
    PhysicsVec2 linearVelocity{};
    std::uint64_t key = 0;  // the engine's own name for the body's object
    bool enabled = true;
};

enum class ColliderShape { Circle, Box };

struct ColliderDef {
    ColliderShape shape = ColliderShape::Circle;
    float radius = 0.5f;               // circles
    PhysicsVec2 halfSize{0.5f, 0.5f};  // boxes
    PhysicsVec2 offset{};              // from the body's origin, turning with the body
    bool trigger = false;              // triggers report entries and never push anything
    std::uint64_t key = 0;             // the engine's own name for the collider
    std::string_view tag{};            // copied by the world
    bool enabled = true;

    static ColliderDef circle(float radius, PhysicsVec2 offset = {}) {
        return {.shape = ColliderShape::Circle, .radius = radius, .offset = offset};
    }
    static ColliderDef box(PhysicsVec2 halfSize, PhysicsVec2 offset = {}) {
        return {.shape = ColliderShape::Box, .halfSize = halfSize, .offset = offset};
    }
};

// Handles into a PhysicsWorld. A handle outlives what it names safely: once the body or collider
// is destroyed its slot's generation moves on and the handle reads as gone. Generation 0 is the
// empty handle.
struct BodyId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    friend auto operator<=>(BodyId, BodyId) = default;
};

struct ColliderId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    friend auto operator<=>(ColliderId, ColliderId) = default;
};

// One side of a trigger entry. The tag points into the world's own copy of every tag it has
// seen, so it stays readable after the collider is gone (for as long as the world lives).
struct TriggerSide {
    std::uint64_t collider = 0;
    std::uint64_t body = 0;
    std::string_view tag{};
};

// Two colliders started to overlap and at least one of them is a trigger. The pair is reported
// once; both sides are told about it by whoever delivers it.
struct TriggerEvent {
    TriggerSide a;
    TriggerSide b;
};

}  // namespace eng
