// Stepping a busy physics world with trigger entries allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/platform/physics/physics_world.h"

#include "tests/support/counting_allocator.h"

namespace eng {
namespace {

// 200 bodies: three lanes of kinematic player triggers, 20 falling fruit triggers that enter
// them, and a field of solid scenery above the top that nothing reaches.
TEST(SteadyStepTest, SteppingWithTriggerEntriesAllocatesNothing) {
    PhysicsWorld world;
    for (int lane = 0; lane < 3; ++lane) {
        BodyId player =
            world.createBody({.type = BodyType::Kinematic, .position = {2.0f + 3.4f * lane, 2.0f}});
        world.addCollider(player, {.shape = ColliderShape::Box,
                                   .halfSize = {0.8f, 0.5f},
                                   .trigger = true,
                                   .tag = "Player"});
    }
    for (int i = 0; i < 20; ++i) {
        BodyId fruit = world.createBody(
            {.position = {2.0f + 3.4f * (i % 3), 6.0f + 0.6f * i}, .key = std::uint64_t(i)});
        world.addCollider(
            fruit, {.radius = 0.3f, .trigger = true, .key = std::uint64_t(i), .tag = "Fruit"});
    }
    for (int i = 0; i < 177; ++i) {
        BodyId scenery =
            world.createBody({.type = BodyType::Static,
                              .position = {0.3f + 0.5f * (i % 20), 25.0f + 0.3f * (i / 20)}});
        world.addCollider(scenery, ColliderDef::box({0.1f, 0.1f}));
    }
    world.step(PhysicsWorld::kFixedStep);

    const long long before = counting::count();
    std::size_t entries = 0;
    for (int i = 0; i < 100; ++i) {
        world.step(PhysicsWorld::kFixedStep);
        entries += world.entered().size();
    }
    EXPECT_EQ(counting::count() - before, 0);
    EXPECT_EQ(entries, 20u) << "every fruit should have entered its lane's player once";
}

}  // namespace
}  // namespace eng
