// Short bursts of particles that fly out, fall and fade, in room made once at the first burst.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/random.h"

namespace eng {

struct Particle {
    Vec2 position;  // in the world
    Vec2 velocity;
    Color color;  // the burst's colour, fading out over the particle's life
    float size = 0;
    float age = 0;
    float startAlpha = 1;
};

// Short bursts of particles (a fruit caught, a coin collected) that fly out in random directions,
// fall and fade. Room for `maxParticles` is made at the first burst, so play allocates nothing
// after that; a burst that finds no room left spawns fewer.
class ParticleSystem : public Component {
  public:
    int count = 12;
    float lifetime = 0.5f;  // seconds of game time
    float speed = 3;        // world units per second
    float size = 0.15f;     // world units
    float gravity = 6;      // world units per second squared, downwards
    int maxParticles = 64;

    void play(Vec2 worldPosition, Color startColor);
    // Draws the bursts' directions from a seeded stream of this system's own instead of the
    // program's random source, so an effect that is only for show never changes what the game
    // draws next.
    void useOwnStream(uint64_t seed) { own_.emplace(seed); }
    // The live particles, for drawing.
    const std::vector<Particle>& particles() const { return live_; }

    void update() override;

  private:
    std::vector<Particle> live_;
    std::optional<Random> own_;
};

}  // namespace eng
