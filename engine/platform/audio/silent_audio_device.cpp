// The silent device's pump: taking a frame's mixed samples and dropping them.
#include "engine/platform/audio/silent_audio_device.h"

#include <array>

#include "engine/platform/audio/mixer.h"

namespace eng {

void SilentAudioDevice::pump() {
    if (!mixer_) return;
    std::array<float, 1024> discard;
    while (mixer_->pull(discard, 0) == discard.size()) {
    }
}

}  // namespace eng
