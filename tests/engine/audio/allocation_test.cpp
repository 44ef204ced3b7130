#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/platform/audio/mixer.h"
#include "engine/platform/audio/silent_audio_device.h"

// Counts every allocation this program makes, so a test can show a stretch of code makes none.
namespace {
std::size_t allocations = 0;
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace eng {
namespace {

TEST(MixerAllocation, PlayingAdvancingAndDrainingAllocateNothing) {
    const Clip clip("coin", std::vector<float>(3000, 0.1f));
    Mixer mixer(16, 4096);
    SilentAudioDevice device;
    device.attach(&mixer);

    const std::size_t before = allocations;
    for (int frame = 0; frame < 90; ++frame) {
        const VoiceHandle voice = mixer.play(&clip, 1.0f + float(frame % 4) * 0.25f, 0.5f);
        if (frame % 5 == 0) mixer.stop(voice);
        mixer.advance(1.0 / 30);
        device.pump();
    }
    mixer.advance(1.0);  // more than the ring holds
    EXPECT_EQ(allocations, before);
}

}  // namespace
}  // namespace eng
