// The new-record effect: its burst and its sound.
#include "engine/anim/particle_system.h"
#include "game/audio/record_particles.h"
#include "sound_pool.h"

namespace game::testing {
namespace {

// Wires the effect by hand, with the particle system on a separate object at (2, 3), so particles
// found there show that the burst follows that object and not the effect's own.
TEST_F(SoundPool, TheNewRecordEffectBurstsGoldAtTheParticleObjectWithItsSound) {
    eng::GameObject* burst = scene->create("particleObj");
    burst->transform().localPosition = {2, 3};
    auto* effect = scene->create("newRecord")->addComponent<RecordParticles>();
    effect->particleObj = burst->addComponent<eng::ParticleSystem>();
    effect->newRecordSound = {"", &chime, 1.1f, 0.8f};

    effect->PlayParticles();

    // No frame runs after the call, so burst and sound must start at once. The emptiness check
    // keeps the loop below from passing without testing a particle.
    const auto& particles = effect->particleObj->particles();
    ASSERT_FALSE(particles.empty());
    for (const eng::Particle& p : particles) {
        EXPECT_FLOAT_EQ(p.position.x, 2);
        EXPECT_FLOAT_EQ(p.position.y, 3);
        EXPECT_FLOAT_EQ(p.color.r, 1);
        EXPECT_GT(p.color.g, 0.7f);
        EXPECT_LT(p.color.b, 0.2f);
    }
    EXPECT_TRUE(source(0).isPlaying());
    EXPECT_EQ(source(0).clip, &chime);
    EXPECT_FLOAT_EQ(source(0).pitch, 1.1f);
}

}  // namespace
}  // namespace game::testing
