// Opening sound: the sound card when one is wanted and there, otherwise the silent device.
#include "engine/platform/audio/audio_device.h"

#include "engine/platform/audio/sdl_audio_device.h"
#include "engine/platform/audio/silent_audio_device.h"

namespace eng {

std::unique_ptr<AudioDevice> openAudio(bool wantDevice) {
    if (wantDevice) {
        if (auto device = SdlAudioDevice::open()) return device;
    }
    return std::make_unique<SilentAudioDevice>();
}

}  // namespace eng
