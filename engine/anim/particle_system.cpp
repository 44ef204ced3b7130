// Particle bursts: spawning into the room left and moving and fading the live particles.
#include "engine/anim/particle_system.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace eng {

void ParticleSystem::play(Vec2 worldPosition, Color startColor) {
    const size_t room = size_t(std::max(maxParticles, 0));
    live_.reserve(room);
    const size_t n = std::min(size_t(std::max(count, 0)), room - std::min(room, live_.size()));
    Random& random = own_ ? *own_ : engine().random();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 direction = rotated({1, 0}, random.range(0.f, 360.f));
        // Speeds differ a little so that a burst is a cloud rather than a ring.
        const Vec2 velocity = direction * (speed * random.range(0.6f, 1.f));
        live_.push_back({worldPosition, velocity, startColor, size, 0, startColor.a});
    }
}

void ParticleSystem::update() {
    const float dt = float(engine().time().deltaTime());
    if (dt == 0) return;
    for (size_t i = 0; i < live_.size();) {
        Particle& p = live_[i];
        p.age += dt;
        if (p.age >= lifetime) {
            p = live_.back();  // order does not matter to a burst
            live_.pop_back();
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        p.color.a = p.startAlpha * (1 - p.age / lifetime);
        ++i;
    }
}

}  // namespace eng
