// The new-record effect: a gold burst and its sound.
#include "game/audio/record_particles.h"

#include "engine/anim/particle_system.h"
#include "engine/core/object.h"
#include "game/audio/sound_manager.h"

namespace game {

namespace {
constexpr eng::Color kGold{1.0f, 0.84f, 0.0f, 1.0f};
}

void RecordParticles::PlayParticles() {
    if (eng::ParticleSystem* particles = particleObj.get())
        particles->play(particles->gameObject().worldPosition(), kGold);
    if (SoundManager* pool = SoundManager::instance.get()) pool->PlayCertainClip(newRecordSound);
}

}  // namespace game
