// Small parts the screens share: sound records and sprites.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "game/audio/sound.h"

namespace eng {
class GameObject;
class SpriteRenderer;
}  // namespace eng

namespace content {

// A sound record named after its synthesized clip (no clip when the program has no audio).
game::Sound sound(eng::Scene& scene, const char* clip, float volume = 1, float pitch = 1);
// A world picture on the object, `size` units large; a larger `order` draws on top.
eng::SpriteRenderer* sprite(eng::GameObject* o, const std::string& art, eng::Vec2 size, int order);

}  // namespace content
