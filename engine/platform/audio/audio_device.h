// Where the mixed sound goes: the audio device, and opening the sound card or silence.
#pragma once

#include <memory>
#include <string_view>

namespace eng {

class Mixer;

// Where the mixed sound goes. The mixer decides what plays; a device only takes the samples.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    // The device takes its samples from this mixer from now on; nullptr lets go of it. The mixer
    // must stay alive until it is let go or the device is destroyed.
    virtual void attach(Mixer* mixer) = 0;
    // Main thread, once a frame after Mixer::advance: takes what was mixed, if this device
    // consumes on the main thread.
    virtual void pump() = 0;
    virtual std::string_view name() const = 0;
};

// The sound card when one is wanted and there is one; otherwise the silent device (with one
// info line saying why, when a card was wanted). Never fails.
std::unique_ptr<AudioDevice> openAudio(bool wantDevice);

}  // namespace eng
