// Tests of particle bursts: spreading, fading, falling, sharing the room, repeatable by seed.
#include <gtest/gtest.h>

#include "engine/anim/particle_system.h"
#include "engine/core/engine.h"

using namespace eng;

namespace {

// Plays bursts on one particle system and reads the live particles back after frames of chosen
// length. The fixture gives each test an engine with a fixed seed and a system with known
// settings, so a test changes only the setting it is about. The last two tests build engines of
// their own inside a lambda and compare the velocities drawn, since there the seed is what varies.
struct Burst : ::testing::Test {
    Engine engine{11};
    ParticleSystem* sparks = nullptr;

    void SetUp() override {
        engine.registry().add(0, "stage", nullptr);
        engine.loadSceneNow(0);
        sparks = engine.create("sparks")->addComponent<ParticleSystem>();
        sparks->count = 10;
        sparks->lifetime = 0.5f;
        sparks->speed = 2;
        sparks->size = 0.2f;
        sparks->gravity = 6;
        engine.frame(0);  // started
    }
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
};

TEST_F(Burst, SpreadsFadesAndEnds) {
    const Vec2 from{1, 2};
    sparks->gravity = 0;  // the spread alone
    sparks->play(from, {1, 0.5f, 0, 0.8f});
    // The reference is kept across frames, so the later checks see the same list as its particles
    // age and go.
    const auto& live = sparks->particles();
    ASSERT_EQ(live.size(), 10u);
    int left = 0, right = 0;
    for (const Particle& p : live) {
        EXPECT_EQ(p.position, from);
        EXPECT_EQ(p.color, (Color{1, 0.5f, 0, 0.8f}));
        EXPECT_FLOAT_EQ(p.size, 0.2f);
        (p.velocity.x < 0 ? left : right)++;
    }
    EXPECT_GT(left, 0);  // random directions, not one
    EXPECT_GT(right, 0);

    frames(1, 0.25);
    ASSERT_EQ(live.size(), 10u);
    for (const Particle& p : live) {
        // Half of the 0.5 s life is over, so half of the starting alpha is left: 0.8 * 0.5 = 0.4.
        EXPECT_NEAR(p.color.a, 0.4f, 1e-6f);
        EXPECT_GT((p.position - from).length(), 0.1f);
    }
    engine.time().setTimeScale(0);  // paused: nothing ages
    // Five such frames would be 1.25 s, well past the lifetime, if paused time counted.
    frames(5, 0.25);
    EXPECT_EQ(live.size(), 10u);
    engine.time().setTimeScale(1);
    // 0.25 + 0.25 reaches the lifetime of 0.5 s exactly, and that is enough to end a particle.
    frames(1, 0.25);
    EXPECT_TRUE(live.empty());
}

TEST_F(Burst, ParticlesFall) {
    // Without a starting speed gravity is the only motion, so x must stay exactly 0.
    sparks->speed = 0;
    sparks->play({0, 0}, {});
    frames(3, 0.1);
    for (const Particle& p : sparks->particles()) {
        EXPECT_EQ(p.position.x, 0);
        // Free fall for 0.3 s at 6 comes to 0.27; the loose bound leaves room for how a frame adds
        // up the motion.
        EXPECT_LT(p.position.y, -0.05f);
    }
}

TEST_F(Burst, BurstsShareTheRoomThereIs) {
    sparks->maxParticles = 16;
    sparks->play({0, 0}, {});
    // Two bursts of 10 would make 20, so the second one must be fitted into the limit of 16.
    sparks->play({0, 0}, {});
    EXPECT_EQ(sparks->particles().size(), 16u);
}

TEST_F(Burst, TheSameSeedGivesTheSameBurst) {
    auto burst = [](uint64_t seed) {
        Engine e(seed);
        e.registry().add(0, "stage", nullptr);
        e.loadSceneNow(0);
        auto* ps = e.create("sparks")->addComponent<ParticleSystem>();
        ps->play({0, 0}, {});
        std::vector<Vec2> velocities;
        for (const Particle& p : ps->particles()) velocities.push_back(p.velocity);
        return velocities;
    };
    EXPECT_EQ(burst(3), burst(3));
    EXPECT_NE(burst(3), burst(4));
}

// A system with a stream of its own bursts the same whatever the program's seed, and leaves
// the program's draws as they were.
TEST_F(Burst, AStreamOfItsOwnLeavesTheProgramsDrawsAlone) {
    auto burst = [](uint64_t programSeed) {
        Engine e(programSeed);
        e.registry().add(0, "stage", nullptr);
        e.loadSceneNow(0);
        auto* ps = e.create("sparks")->addComponent<ParticleSystem>();
        ps->useOwnStream(5);
        Random untouched(programSeed);
        ps->play({0, 0}, {});
        // A fresh source with the program's seed gives the very first draw. The engine's next draw
        // equals it only if nothing, the burst included, has drawn from the engine before.
        EXPECT_EQ(e.random().value(), untouched.value());
        std::vector<Vec2> velocities;
        for (const Particle& p : ps->particles()) velocities.push_back(p.velocity);
        return velocities;
    };
    // The program seeds differ and the stream seed is 5 both times, so equal velocities must come
    // from the stream.
    EXPECT_EQ(burst(3), burst(4));
}

}  // namespace
