// Tests of the mixer: clip ends at each pitch, resampling, volumes, a busy pool, stale handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/platform/audio/mixer.h"

namespace eng {
namespace {

// Advances a Mixer by exact amounts of engine time and checks both what it says about its voices
// and the samples it put in its buffer. advance() renders samples, which wait there until drain()
// or pull() takes them, so a test can step one sample at a time and still look at the whole output
// afterwards. Clips are handed to play() by address and stay in locals while their voices play.
// Each test makes its own Mixer, with a buffer large enough for all it renders.
constexpr double kOneSample = 1.0 / kSampleRate;

// With a value other than zero, a zero in the output can only mean that no voice was heard at that
// sample.
Clip constant(float value, std::size_t frames) {
    return Clip("constant", std::vector<float>(frames, value));
}

// Sample i is i * 0.001, so resampled output shows where each voice read.
Clip ramp(std::size_t frames) {
    std::vector<float> s(frames);
    for (std::size_t i = 0; i < frames; ++i) s[i] = float(i) * 0.001f;
    return Clip("ramp", std::move(s));
}

// Sizes the vector to the whole buffer first, so a backlog limit of 0 has nothing to drop and the
// samples come out from the very first one.
std::vector<float> drain(Mixer& mixer) {
    std::vector<float> out(mixer.buffered());
    mixer.pull(out, 0);
    return out;
}

struct LengthCase {
    float pitch;
    std::size_t clipFrames;
    std::size_t playingSamples;
};

TEST(Mixer, VoicePlaysUntilItsClipEndsAtItsPitchAndNoLonger) {
    const LengthCase cases[] = {
        {1.0f, 4410, 4410}, {2.0f, 4410, 2205}, {2.0f, 4411, 2206},
        {0.5f, 4410, 8820}, {3.0f, 1, 1},
    };
    for (const auto& c : cases) {
        Mixer mixer(4, 1 << 14);
        const Clip clip = constant(0.5f, c.clipFrames);
        const VoiceHandle voice = mixer.play(&clip, c.pitch, 1.0f);
        // Stops one sample short of the end, so that the next single sample must be the one that
        // ends the voice.
        mixer.advance(double(c.playingSamples - 1) * kOneSample);
        EXPECT_TRUE(mixer.playing(voice)) << "pitch " << c.pitch << ", " << c.clipFrames;
        mixer.advance(kOneSample);
        EXPECT_FALSE(mixer.playing(voice)) << "pitch " << c.pitch << ", " << c.clipFrames;

        // What is heard ends with the playing state.
        mixer.advance(0.01);
        const std::vector<float> out = drain(mixer);
        const auto heard = std::count_if(out.begin(), out.end(), [](float s) { return s != 0.0f; });
        EXPECT_EQ(heard, std::ptrdiff_t(c.playingSamples));
        // The extra 0.01 s above rendered 441 samples past the end, so this index exists and must
        // hold silence.
        EXPECT_EQ(out[c.playingSamples], 0.0f);
    }
}

TEST(Mixer, FramesOfEngineTimeAddUpToWholeSamples) {
    Mixer mixer(1, 1 << 16);
    // Half a second is 22050 samples and a frame of 1/30 s is 1470, so the voice ends exactly with
    // frame 15. Time lost to rounding in any frame would move that end.
    const Clip half = constant(0.1f, kSampleRate / 2);
    const VoiceHandle slow = mixer.play(&half, 1.0f, 1.0f);
    for (int frame = 1; frame <= 30; ++frame) {
        mixer.advance(1.0 / 30);
        EXPECT_EQ(mixer.playing(slow), frame < 15) << frame;
    }
    // The voice was silent for the second half, yet a full second was rendered: time fills the
    // buffer whether or not anything plays.
    EXPECT_EQ(mixer.buffered(), std::size_t(kSampleRate));

    // The pool has one voice, so this play() depends on the slow one having ended.
    const VoiceHandle fast = mixer.play(&half, 2.0f, 1.0f);
    for (int frame = 1; frame <= 8; ++frame) {
        mixer.advance(1.0 / 30);
        EXPECT_EQ(mixer.playing(fast), frame < 8) << frame;  // 7.5 frames long
    }
}

TEST(Mixer, PitchResamplesByLinearInterpolation) {
    const Clip clip = ramp(100);
    for (const float pitch : {0.5f, 2.0f, 1.5f}) {
        Mixer mixer(1, 1024);
        mixer.play(&clip, pitch, 1.0f);
        mixer.advance(40 * kOneSample);
        const std::vector<float> out = drain(mixer);
        for (std::size_t k = 0; k < out.size(); ++k) {
            // Sample k reads the clip at k * pitch: at pitch 0.5, sample 3 reads position 1.5,
            // halfway between 0.001 and 0.002. The furthest read is 39 * 2 = 78, inside the 100
            // frames.
            ASSERT_NEAR(out[k], float(k) * pitch * 0.001f, 1e-6)
                << "pitch " << pitch << " at " << k;
        }
    }
}

TEST(Mixer, ChangingPitchWhilePlayingMovesTheEnd) {
    Mixer mixer(1, 1 << 14);
    const Clip clip = constant(0.2f, 4410);
    const VoiceHandle voice = mixer.play(&clip, 1.0f, 1.0f);
    // Uses up 2205 of the 4410 frames at pitch 1.
    mixer.advance(2205 * kOneSample);
    mixer.setPitch(voice, 2.0f);
    mixer.advance(1102 * kOneSample);  // 2205 frames left at two a sample: 1103 samples
    EXPECT_TRUE(mixer.playing(voice));
    mixer.advance(kOneSample);
    EXPECT_FALSE(mixer.playing(voice));
}

// heard is the clip's 0.4 times both volumes, each first brought into [0, 1].
struct VolumeCase {
    float voice;
    float master;
    float heard;
};

TEST(Mixer, VolumesScaleTheMixedOutput) {
    const VolumeCase cases[] = {
        {1.0f, 1.0f, 0.4f},  {0.5f, 1.0f, 0.2f},  {1.0f, 0.25f, 0.1f},
        {0.5f, 0.5f, 0.1f},  {0.0f, 1.0f, 0.0f},  {2.0f, 1.0f, 0.4f},  // kept within [0, 1]
        {-1.0f, 1.0f, 0.0f}, {1.0f, -3.0f, 0.0f},
    };
    const Clip clip = constant(0.4f, 1000);
    for (const auto& c : cases) {
        Mixer mixer(2, 1024);
        mixer.setMasterVolume(c.master);
        mixer.play(&clip, 1.0f, c.voice);
        mixer.advance(10 * kOneSample);
        for (const float s : drain(mixer)) {
            ASSERT_FLOAT_EQ(s, c.heard) << c.voice << " x " << c.master;
        }
    }
}

TEST(Mixer, VoicesAddUpAndVolumeChangesApplyFromTheNextSamples) {
    Mixer mixer(2, 1024);
    const Clip a = constant(0.2f, 1000);
    const Clip b = constant(0.3f, 1000);
    mixer.play(&a, 1.0f, 1.0f);
    const VoiceHandle second = mixer.play(&b, 1.0f, 1.0f);
    mixer.advance(10 * kOneSample);
    mixer.setVolume(second, 0.5f);
    mixer.advance(10 * kOneSample);
    const std::vector<float> out = drain(mixer);
    ASSERT_EQ(out.size(), 20u);
    // Sample 9 was rendered before the change, 0.2 + 0.3, and keeps its old level in the buffer;
    // sample 10 is 0.2 + 0.3 * 0.5.
    EXPECT_FLOAT_EQ(out[9], 0.5f);
    EXPECT_FLOAT_EQ(out[10], 0.35f);
}

TEST(Mixer, BusyPoolReportsNoFreeVoiceAndOldHandlesGoStale) {
    Mixer mixer(4, 1024);
    const Clip clip = constant(0.1f, 1000);
    std::vector<VoiceHandle> voices;
    for (int i = 0; i < 4; ++i) {
        voices.push_back(mixer.play(&clip, 1.0f, 1.0f));
        ASSERT_TRUE(voices.back());
    }
    const VoiceHandle none = mixer.play(&clip, 1.0f, 1.0f);
    EXPECT_FALSE(none);
    EXPECT_FALSE(mixer.playing(none));

    mixer.stop(voices[2]);
    const VoiceHandle reused = mixer.play(&clip, 1.0f, 1.0f);
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused.index, voices[2].index);
    EXPECT_NE(reused, voices[2]);
    EXPECT_FALSE(mixer.playing(voices[2]));
    // Calls through the old handle must not reach the new voice in the same slot. At pitch 32 its
    // 1000 frames would be over after 32 samples, so still playing after 500 shows that it was
    // left alone.
    mixer.stop(voices[2]);
    mixer.setPitch(voices[2], 32.0f);
    mixer.advance(500 * kOneSample);
    EXPECT_TRUE(mixer.playing(reused));

    // A voice whose clip ended is free again.
    mixer.advance(500 * kOneSample);
    for (const VoiceHandle v : voices) EXPECT_FALSE(mixer.playing(v));
    EXPECT_TRUE(mixer.play(&clip, 1.0f, 1.0f));
}

TEST(Mixer, NothingToPlayGivesNoVoice) {
    Mixer mixer(2, 1024);
    const Clip empty;
    EXPECT_FALSE(mixer.play(nullptr, 1.0f, 1.0f));
    EXPECT_FALSE(mixer.play(&empty, 1.0f, 1.0f));
    EXPECT_FALSE(mixer.playing(VoiceHandle{}));
    // A handle this pool never gave out is answered with false, like the empty one.
    EXPECT_FALSE(mixer.playing(VoiceHandle{7, 1}));
}

TEST(Mixer, PullDropsStaleBacklogAndPadsWithSilence) {
    Mixer mixer(1, 1 << 14);
    const Clip clip = ramp(10000);
    mixer.play(&clip, 1.0f, 0.05f);  // keeps the ramp below the limiter's knee
    mixer.advance(10000 * kOneSample);

    std::vector<float> out(100);
    // Of 10000 buffered samples, 100 are wanted and 1000 may stay behind, so the oldest 8900 are
    // dropped and samples 8900 to 8999 come out.
    EXPECT_EQ(mixer.pull(out, 1000), 100u);
    EXPECT_NEAR(out.front(), 8900 * 0.00005f, 1e-5);
    EXPECT_NEAR(out.back(), 8999 * 0.00005f, 1e-5);
    EXPECT_EQ(mixer.buffered(), 1000u);

    // Filled with 1 beforehand, so the zeros at the end must have been written by pull(). The
    // limit of 5000 exceeds the backlog, so nothing is dropped this time.
    std::vector<float> more(1500, 1.0f);
    EXPECT_EQ(mixer.pull(more, 5000), 1000u);
    EXPECT_NEAR(more[999], 9999 * 0.00005f, 1e-5);
    EXPECT_EQ(more[1000], 0.0f);
    EXPECT_EQ(more.back(), 0.0f);
}

}  // namespace
}  // namespace eng
