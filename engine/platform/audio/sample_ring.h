// A lock-free ring that hands samples from the mixing thread to the audio device's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

namespace eng {

// Hands samples from one producer thread to one consumer thread without locks or allocation.
// The producer is the main thread mixing; the consumer is the audio device's thread.
class SampleRing {
  public:
    // Rounded up to a power of two.
    explicit SampleRing(std::size_t capacity);

    std::size_t capacity() const { return buffer_.size(); }

    // Producer side. Writes as many samples as fit and returns how many.
    std::size_t write(std::span<const float> samples);
    std::size_t space() const;

    // Consumer side. Reads up to out.size() of the oldest samples and returns how many.
    std::size_t read(std::span<float> out);
    // Drops up to `count` of the oldest samples and returns how many.
    std::size_t skip(std::size_t count);
    std::size_t available() const;

  private:
    std::vector<float> buffer_;
    std::size_t mask_;
    // Running totals; each is written by one side only and they never wrap in practice.
    std::atomic<std::size_t> written_{0};
    std::atomic<std::size_t> read_{0};
};

}  // namespace eng
