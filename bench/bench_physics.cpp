// The cost of one physics step in a busy moment of play: 200 bodies, 20 of them falling triggers.
#include <benchmark/benchmark.h>

#include "bench/budget.h"

#include <vector>

#include "engine/platform/physics/physics_world.h"

namespace {

// A busy moment of play: 20 fruit triggers falling through three player lanes and a field of
// 177 solid bodies, 200 bodies in all; fruit that leave the bottom start again at the top.
void PhysicsStepOf200BodiesAnd20Triggers(benchmark::State& state) {
    eng::PhysicsWorld world;
    for (int lane = 0; lane < 3; ++lane) {
        eng::BodyId player = world.createBody(
            {.type = eng::BodyType::Kinematic, .position = {2.0f + 3.4f * lane, 2.0f}});
        world.addCollider(player, {.shape = eng::ColliderShape::Box,
                                   .halfSize = {0.8f, 0.5f},
                                   .trigger = true,
                                   .tag = "Player"});
    }
    std::vector<eng::BodyId> fruit;
    for (int i = 0; i < 20; ++i) {
        fruit.push_back(world.createBody({.position = {2.0f + 3.4f * (i % 3), 6.0f + 0.6f * i}}));
        world.addCollider(fruit.back(), {.radius = 0.3f, .trigger = true, .tag = "Fruit"});
    }
    for (int i = 0; i < 177; ++i) {
        eng::BodyId solid = world.createBody(
            {.position = {0.3f + 0.55f * (i % 19), 4.0f + 1.5f * (i / 19)}, .gravityScale = 0.0f});
        world.addCollider(solid, eng::ColliderDef::circle(0.2f));
    }
    std::size_t entries = 0;
    for (auto _ : state) {
        world.step(eng::PhysicsWorld::kFixedStep);
        entries += world.entered().size();
        for (eng::BodyId f : fruit) {
            if (world.position(f).y > -1.0f) continue;
            world.setPosition(f, {world.position(f).x, 18.0f});
            world.setLinearVelocity(f, {});
        }
    }
    state.counters["budget_us"] = 1000;  // our own: a thirtieth of the 33-ms frame
    state.counters["entries/step"] =
        benchmark::Counter(double(entries) / double(state.iterations()));
}
BENCHMARK(PhysicsStepOf200BodiesAnd20Triggers)->Unit(benchmark::kMicrosecond);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
