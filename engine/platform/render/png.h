// Reading PNG files into bitmaps, and writing bitmaps to PNG whole or not at all.
#pragma once

#include <optional>
#include <string>

#include "engine/platform/render/bitmap.h"

namespace eng {

// Writes through a temporary file and a rename, so a crash never leaves half a picture.
bool writePng(const Bitmap& image, const std::string& path);
// Any PNG cairo reads; a picture without alpha comes back opaque.
std::optional<Bitmap> readPng(const std::string& path);

}  // namespace eng
