// Tests of opening sound: the silent device behaves as a listened one; no card falls back to it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/audio/audio_device.h"
#include "engine/platform/audio/mixer.h"
#include "engine/platform/audio/sdl_audio_device.h"
#include "engine/platform/audio/silent_audio_device.h"

namespace eng {
namespace {

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// A few overlapping sounds over two seconds of 1/30 s frames; records which are playing after
// each frame.
std::vector<std::vector<bool>> playingTimeline(Mixer& mixer, AudioDevice* device) {
    const Clip short1("click", std::vector<float>(2000, 0.1f));
    const Clip long1("jingle", std::vector<float>(30000, 0.1f));
    std::vector<VoiceHandle> voices;
    std::vector<std::vector<bool>> timeline;
    for (int frame = 0; frame < 60; ++frame) {
        if (frame % 7 == 0) voices.push_back(mixer.play(&short1, 1.0f + float(frame % 3), 1.0f));
        if (frame % 20 == 0) voices.push_back(mixer.play(&long1, 0.75f, 0.5f));
        mixer.advance(1.0 / 30);
        if (device) device->pump();
        std::vector<bool> now;
        for (const VoiceHandle v : voices) now.push_back(mixer.playing(v));
        timeline.push_back(now);
    }
    return timeline;
}

TEST(AudioDevice, SilentDeviceKeepsThePlayingStatesOfAListenedMixer) {
    // One mixer drained every frame as a sound card would; one nobody drains, whose small ring
    // overflows at once.
    Mixer drained(16, 4096);
    SilentAudioDevice silent;
    silent.attach(&drained);
    Mixer ignored(16, 512);
    const auto heard = playingTimeline(drained, &silent);
    EXPECT_EQ(drained.buffered(), 0u);
    EXPECT_EQ(heard, playingTimeline(ignored, nullptr));
    EXPECT_TRUE(heard[0][0]);
    EXPECT_FALSE(heard[1][0]);
}

TEST(AudioDevice, NoDeviceWantedIsSilentWithoutComplaint) {
    LogCapture log;
    const auto device = openAudio(false);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->name(), "silent");
    EXPECT_TRUE(log.lines().empty());
}

TEST(AudioDevice, DriversWithoutASoundCardFallBackToSilence) {
    for (const char* driver : {"dummy", "no-such-driver"}) {
        const ScopedEnv env("SDL_AUDIODRIVER", driver);
        {
            LogCapture log;
            EXPECT_EQ(SdlAudioDevice::open(), nullptr) << driver;
            EXPECT_EQ(log.lines().size(), 1u) << driver;
            EXPECT_TRUE(log.contains(LogLevel::Info, "audio: no device (")) << driver;
            EXPECT_TRUE(log.contains(LogLevel::Info, "sound is silent")) << driver;
        }
        LogCapture log;
        const auto device = openAudio(true);
        ASSERT_NE(device, nullptr) << driver;
        EXPECT_EQ(device->name(), "silent") << driver;
        EXPECT_EQ(log.lines().size(), 1u) << driver;

        // Still usable as a device.
        Mixer mixer(1, 256);
        device->attach(&mixer);
        mixer.advance(0.1);
        device->pump();
        EXPECT_EQ(mixer.buffered(), 0u);
    }
}

// What the code under test writes on standard error, read back from a file put in its place.
class StderrCapture {
  public:
    StderrCapture() : file_(std::tmpfile()), saved_(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~StderrCapture() {
        restore();
        std::fclose(file_);
    }
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) out += char(c);
        return out;
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

TEST(AudioDevice, ASoundCardThatIsNotThereIsOneLineInTheLogAndNothingOnStandardError) {
    const ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    const ScopedEnv card("ALSA_CARD", "no-such-card");  // ALSA's default device names this card
    LogCapture log;
    StderrCapture err;
    EXPECT_EQ(SdlAudioDevice::open(), nullptr);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Info, "sound is silent"));
}

}  // namespace
}  // namespace eng
