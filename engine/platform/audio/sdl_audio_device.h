// The sound card through SDL, whose audio thread pulls straight from the mixer's ring.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/audio/audio_device.h"

namespace eng {

// The sound card through SDL. SDL's audio thread pulls straight from the mixer's ring; the
// main thread only mixes. Owns a reference on SDL's audio subsystem, so it lives alongside a
// video subsystem that someone else owns.
class SdlAudioDevice final : public AudioDevice {
  public:
    // Null when there is no usable device: no sound card, the dummy or disk driver, or SDL
    // failing to start audio. Logs one info line saying why.
    static std::unique_ptr<SdlAudioDevice> open();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    void attach(Mixer* mixer) override;
    // Nothing to do: the audio thread takes the samples as it needs them.
    void pump() override {}
    std::string_view name() const override { return name_; }

  private:
    // Holds the audio subsystem reference taken by open(), released by the destructor.
    SdlAudioDevice() = default;
    static void fill(void* self, std::uint8_t* stream, int bytes);

    std::uint32_t device_ = 0;
    std::string name_;
    // Read by the audio thread; swapped only while the device is locked.
    Mixer* mixer_ = nullptr;
};

}  // namespace eng
