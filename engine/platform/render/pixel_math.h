// Arithmetic on premultiplied pixels, two channels at a time: scale, over, interpolate.
#pragma once

// Private to the render layer: arithmetic on premultiplied 0xAARRGGBB pixels, two channels at
// a time (red and blue in one word, alpha and green in another), so no channel needs its own
// multiply.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/math.h"

namespace eng::pixel {

constexpr std::uint32_t kLowPair = 0x00ff00ffu;

// Both channels of a pair times a / 255, correctly rounded.
inline std::uint32_t scalePair(std::uint32_t pair, std::uint32_t a) {
    std::uint32_t t = pair * a + 0x00800080u;
    return ((t >> 8 & kLowPair) + t) >> 8 & kLowPair;
}

// Every channel times a / 255.
inline std::uint32_t scale(std::uint32_t p, std::uint32_t a) {
    return scalePair(p & kLowPair, a) | scalePair(p >> 8 & kLowPair, a) << 8;
}

// Premultiplied source over destination. No channel overflows: each source channel is at most
// its alpha, and the destination keeps the rest.
inline std::uint32_t over(std::uint32_t dst, std::uint32_t src) {
    return src + scale(dst, 255 - (src >> 24));
}

// From p towards q by w / 256 (w from 0 to 256).
inline std::uint32_t lerp(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    const std::uint32_t rb = ((p & kLowPair) * (256 - w) + (q & kLowPair) * w) >> 8 & kLowPair;
    const std::uint32_t ag =
        ((p >> 8 & kLowPair) * (256 - w) + (q >> 8 & kLowPair) * w) & (kLowPair << 8);
    return rb | ag;
}

inline std::uint32_t channel(float value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.f, 1.f) * 255.f));
}

inline std::uint32_t premultiplied(Color c) {
    const std::uint32_t a = channel(c.a);
    return a << 24 | scale(channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b), a);
}

}  // namespace eng::pixel
