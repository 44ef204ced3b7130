// Sprite renderers joining and leaving the draw system, and how the driver describes them.
#include "engine/draw/sprite_renderer.h"

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/draw/draw_system.h"

namespace eng {

void SpriteRenderer::onEnable() {
    if (DrawSystem* d = DrawSystem::of(engine())) d->add(this);
}

void SpriteRenderer::onDisable() {
    if (DrawSystem* d = DrawSystem::of(engine())) d->remove(this);
}

void SpriteRenderer::describe(nlohmann::json& out) const {
    out["sprite"] = sprite;
    out["colour"] = {color_.r, color_.g, color_.b, color_.a};
}

}  // namespace eng
