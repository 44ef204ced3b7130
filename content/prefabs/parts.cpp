// Small parts the screens share: sound records and sprites.
#include "content/prefabs/parts.h"

#include "engine/core/engine.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/world/audio.h"

namespace content {

// Turns short descriptions into engine objects: one function looks a clip up in the scene's audio
// system, leaving the clip null without one, and the other adds a sprite renderer to an object the
// caller already has.
game::Sound sound(eng::Scene& scene, const char* clip, float volume, float pitch) {
    eng::AudioSystem* audio = eng::AudioSystem::of(scene.engine());
    return {clip, audio ? audio->clip(clip) : nullptr, pitch, volume};
}

eng::SpriteRenderer* sprite(eng::GameObject* o, const std::string& art, eng::Vec2 size, int order) {
    auto* r = o->addComponent<eng::SpriteRenderer>();
    r->sprite = art;
    r->size = size;
    r->order = order;
    return r;
}

}  // namespace content
