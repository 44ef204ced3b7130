// Reading pixels in drawing tests: channels printable in failures, and the box of the ink.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "engine/platform/render/bitmap.h"

namespace eng::test {

// Premultiplied channels of one pixel, printable in failures.
struct Argb {
    int a, r, g, b;
    bool near(const Argb& o, int tolerance) const {
        return std::abs(a - o.a) <= tolerance && std::abs(r - o.r) <= tolerance &&
               std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
    }
};

inline Argb argb(std::uint32_t p) {
    return {int(p >> 24), int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
}

inline std::ostream& operator<<(std::ostream& out, const Argb& c) {
    return out << "argb(" << c.a << "," << c.r << "," << c.g << "," << c.b << ")";
}

// Bounding box of the pixels with some coverage; empty (right < left) when there are none.
struct Ink {
    int left, top, right, bottom;
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
};

inline Ink inkOf(const Bitmap& image, int threshold = 32) {
    Ink ink{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (int(image.pixel(x, y) >> 24) < threshold) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
                   std::max(ink.bottom, y)};
        }
    }
    return ink;
}

}  // namespace eng::test
