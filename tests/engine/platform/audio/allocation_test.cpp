// Mixing allocates nothing: playing, advancing and draining the mixer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/platform/audio/mixer.h"
#include "engine/platform/audio/silent_audio_device.h"

#include "tests/support/counting_allocator.h"

namespace eng {
namespace {

TEST(MixerAllocation, PlayingAdvancingAndDrainingAllocateNothing) {
    const Clip clip("coin", std::vector<float>(3000, 0.1f));
    Mixer mixer(16, 4096);
    SilentAudioDevice device;
    device.attach(&mixer);

    const long long before = counting::count();
    for (int frame = 0; frame < 90; ++frame) {
        const VoiceHandle voice = mixer.play(&clip, 1.0f + float(frame % 4) * 0.25f, 0.5f);
        if (frame % 5 == 0) mixer.stop(voice);
        mixer.advance(1.0 / 30);
        device.pump();
    }
    mixer.advance(1.0);  // more than the ring holds
    EXPECT_EQ(counting::count(), before);
}

}  // namespace
}  // namespace eng
