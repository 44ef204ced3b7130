// The bounds of the wait between two drops, which the difficulty rules set at every release.
#pragma once

namespace game {

// Shared by every drop spawner for the whole run; a spawner reads them as its own.
struct DropInterval {
    static inline float minTime = 1.0f;
    static inline float maxTime = 2.0f;
};

}  // namespace game
