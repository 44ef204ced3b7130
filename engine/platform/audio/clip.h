// Clips: named mono float samples at the one sample rate.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace eng {

// Every clip, the mixer and the device run at this one rate, so nothing is ever resampled
// except by a voice's pitch.
inline constexpr int kSampleRate = 44100;

// Mono float PCM at kSampleRate.
class Clip {
  public:
    Clip() : Clip({}, {}) {}
    Clip(std::string name, std::vector<float> samples);

    const std::string& name() const { return name_; }
    std::span<const float> samples() const { return {samples_.data(), frames()}; }
    std::size_t frames() const { return samples_.size() - 1; }
    double duration() const { return double(frames()) / kSampleRate; }

    // One silent sample past the end, so interpolating the last frame needs no bounds check.
    const float* padded() const { return samples_.data(); }

  private:
    std::string name_;
    std::vector<float> samples_;
};

}  // namespace eng
