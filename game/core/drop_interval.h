// The bounds of the wait between two drops, which the difficulty rules set at every release.
#pragma once

#include "wire/start_rules.h"

namespace game {

// Shared by every drop spawner for the whole run; a spawner reads them as its own.
struct DropInterval {
    static inline float minTime = wire::kFirstInterval.minTime;
    static inline float maxTime = wire::kFirstInterval.maxTime;
};

}  // namespace game
