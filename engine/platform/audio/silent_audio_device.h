// Headless sound: a device that drains the mixer every frame and throws the samples away.
#pragma once

#include "engine/platform/audio/audio_device.h"

namespace eng {

// Headless sound: drains the mixer every frame and throws the samples away, so the mixer
// behaves exactly as it would with a sound card listening.
class SilentAudioDevice final : public AudioDevice {
  public:
    void attach(Mixer* mixer) override { mixer_ = mixer; }
    void pump() override;
    std::string_view name() const override { return "silent"; }

  private:
    Mixer* mixer_ = nullptr;
};

}  // namespace eng
