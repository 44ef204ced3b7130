// Particle renderers joining and leaving the draw system as they are enabled and disabled.
#include "engine/draw/particle_renderer.h"

#include "engine/draw/draw_system.h"

namespace eng {

void ParticleRenderer::onEnable() {
    if (DrawSystem* d = DrawSystem::of(engine())) d->add(this);
}

void ParticleRenderer::onDisable() {
    if (DrawSystem* d = DrawSystem::of(engine())) d->remove(this);
}

}  // namespace eng
