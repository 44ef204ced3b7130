#pragma once

#include <optional>
#include <string>

#include "engine/platform/render/image.h"

namespace eng {

// Writes through a temporary file and a rename, so a crash never leaves half a picture.
bool writePng(const Image& image, const std::string& path);
// Any PNG cairo reads; a picture without alpha comes back opaque.
std::optional<Image> readPng(const std::string& path);

}  // namespace eng
