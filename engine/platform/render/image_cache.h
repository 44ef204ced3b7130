#pragma once

// Private to the render layer: what is kept beside an Image's pixels.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "engine/platform/render/image.h"

namespace eng {

struct TintedCopy {
    std::uint32_t key = 0;  // 0xRRGGBB of the multiplier
    std::uint64_t sourceVersion = 0;
    std::uint64_t lastUse = 0;
    Image image;
};

struct ImageCache {
    // Cairo's view of the same memory, for the art, text and PNG code.
    cairo_surface_t* surface = nullptr;
    std::uint64_t surfaceVersion = 0;
    std::uint64_t useClock = 0;
    std::vector<TintedCopy> tints;

    ImageCache(const Image& image, std::uint32_t* pixels);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The surface, told about any writes to the pixels since cairo last used it.
    cairo_surface_t* freshSurface(const Image& image);
};

}  // namespace eng
