#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace cloud {

// Seconds since the epoch. Tests give the server a clock of their own, so that tokens and auth
// codes expire without waiting.
using Clock = std::function<std::int64_t()>;

inline std::int64_t systemSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace cloud
