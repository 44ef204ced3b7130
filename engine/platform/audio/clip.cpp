// Clips, with the silent sample past the end that interpolation reads.
#include "engine/platform/audio/clip.h"

#include <utility>

namespace eng {

Clip::Clip(std::string name, std::vector<float> samples)
    : name_(std::move(name)), samples_(std::move(samples)) {
    samples_.push_back(0.0f);
}

}  // namespace eng
