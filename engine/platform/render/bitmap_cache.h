// What the render layer keeps beside a bitmap's pixels: cairo's view of them and tinted copies.
#pragma once

// Private to the render layer: what is kept beside an Bitmap's pixels.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "engine/platform/render/bitmap.h"

namespace eng {

struct TintedCopy {
    std::uint32_t key = 0;  // 0xRRGGBB of the multiplier
    std::uint64_t sourceVersion = 0;
    std::uint64_t lastUse = 0;
    Bitmap image;
};

struct BitmapCache {
    // Cairo's view of the same memory, for the art, text and PNG code.
    cairo_surface_t* surface = nullptr;
    std::uint64_t surfaceVersion = 0;
    std::uint64_t useClock = 0;
    std::vector<TintedCopy> tints;

    BitmapCache(const Bitmap& image, std::uint32_t* pixels);
    ~BitmapCache();
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // The surface, told about any writes to the pixels since cairo last used it.
    cairo_surface_t* freshSurface(const Bitmap& image);
};

}  // namespace eng
