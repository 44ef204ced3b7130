// Tests of the sample ring: order across the wrap, refusing what does not fit, two threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/platform/audio/sample_ring.h"

namespace eng {
namespace {

TEST(SampleRing, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit) {
    SampleRing ring(6);
    ASSERT_EQ(ring.capacity(), 8u);
    const std::vector<float> first{1, 2, 3, 4, 5};
    EXPECT_EQ(ring.write(first), 5u);
    std::vector<float> out(3);
    EXPECT_EQ(ring.read(out), 3u);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3}));

    const std::vector<float> second{6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(ring.write(second), 6u);  // two still waiting, so six fit
    EXPECT_EQ(ring.space(), 0u);
    EXPECT_EQ(ring.skip(1), 1u);
    std::vector<float> rest(10);
    EXPECT_EQ(ring.read(rest), 7u);
    EXPECT_EQ(std::vector<float>(rest.begin(), rest.begin() + 7),
              (std::vector<float>{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(ring.skip(3), 0u);
}

// The device's thread reads while the main thread writes: every sample arrives once, in order.
TEST(SampleRing, HandsOverBetweenThreadsWithoutLosingOrReordering) {
    constexpr int kTotal = 200000;
    SampleRing ring(256);
    std::thread producer([&] {
        std::vector<float> chunk;
        for (int next = 0, size = 1; next < kTotal; size = size % 97 + 1) {
            chunk.clear();
            for (int i = 0; i < size && next + i < kTotal; ++i) chunk.push_back(float(next + i));
            std::size_t sent = 0;
            while (sent < chunk.size()) {
                sent += ring.write(std::span(chunk).subspan(sent));
                if (sent < chunk.size()) std::this_thread::yield();
            }
            next += int(chunk.size());
        }
    });
    std::vector<float> received;
    received.reserve(kTotal);
    std::vector<float> buffer(61);
    while (received.size() < std::size_t(kTotal)) {
        const std::size_t got = ring.read(buffer);
        received.insert(received.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(got));
        if (got == 0) std::this_thread::yield();
    }
    producer.join();
    for (int i = 0; i < kTotal; ++i) ASSERT_EQ(received[std::size_t(i)], float(i)) << i;
}

}  // namespace
}  // namespace eng
