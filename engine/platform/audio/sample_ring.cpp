// The sample ring: writing, reading and skipping samples, each side keeping its own running total.
#include "engine/platform/audio/sample_ring.h"

#include <algorithm>
#include <bit>

namespace eng {

// The power-of-two size lets mask_ turn a running total into a slot: a capacity of 1000 becomes
// 1024 with mask 1023, so total 1030 lands in slot 6. Zero gives one slot.
SampleRing::SampleRing(std::size_t capacity)
    : buffer_(std::bit_ceil(std::max<std::size_t>(capacity, 1)), 0.0f), mask_(buffer_.size() - 1) {}

std::size_t SampleRing::space() const {
    // Acquire pairs with the release in read() and skip(), so a slot counts as free only once the
    // consumer has finished with it.
    return capacity() -
           (written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
}

std::size_t SampleRing::available() const {
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
}

std::size_t SampleRing::write(std::span<const float> samples) {
    const std::size_t count = std::min(samples.size(), space());
    const std::size_t at = written_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i) buffer_[(at + i) & mask_] = samples[i];
    // Published after the copy, so a consumer that sees the new total also sees the samples behind
    // it.
    written_.store(at + count, std::memory_order_release);
    return count;
}

std::size_t SampleRing::read(std::span<float> out) {
    const std::size_t count = std::min(out.size(), available());
    const std::size_t at = read_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i) out[i] = buffer_[(at + i) & mask_];
    read_.store(at + count, std::memory_order_release);
    return count;
}

std::size_t SampleRing::skip(std::size_t count) {
    // Clamped so that read_ never passes written_, which would make the unsigned difference in
    // available() huge.
    count = std::min(count, available());
    read_.store(read_.load(std::memory_order_relaxed) + count, std::memory_order_release);
    return count;
}

}  // namespace eng
