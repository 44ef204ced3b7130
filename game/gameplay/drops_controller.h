#pragma once

#include "engine/core/component.h"
#include "game/core/types.h"

namespace game {

// The drop spawner of a game screen. Its `mode` is the game's mode; the drop interval bounds
// are shared by every spawner for the whole run and set by the difficulty rules.
class DropsController : public eng::Component {
public:
    LevelMode mode = LevelMode::VivureVorira;

    static inline float minTime = 1.0f;
    static inline float maxTime = 2.0f;
};

}  // namespace game
