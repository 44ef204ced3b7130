// The soft limiter that bends loud samples towards +-1 instead of clipping them.
#pragma once

#include <cmath>

namespace eng {

// Leaves quiet signals untouched and bends loud ones smoothly towards +-1 instead of clipping,
// so overlapping sounds get louder without crackling.
inline float softLimit(float x) {
    constexpr float knee = 0.75f;
    const float magnitude = std::fabs(x);
    if (magnitude <= knee) return x;
    const float bent = knee + (1.0f - knee) * std::tanh((magnitude - knee) / (1.0f - knee));
    return std::copysign(bent, x);
}

}  // namespace eng
