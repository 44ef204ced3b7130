// Marks the object that carries the character's animations.
#pragma once

#include "engine/core/component.h"

namespace game {

// Marks the object that carries the character's animations; it has no data and no behaviour.
class PlayerAnimation : public eng::Component {};

}  // namespace game
