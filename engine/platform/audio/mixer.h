// The mixer: a fixed pool of voices with pitch and volume, summed into a ring for the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/platform/audio/clip.h"
#include "engine/platform/audio/sample_ring.h"

namespace eng {

// Names one playing sound. The generation tells a later sound on the same voice apart, so an
// old handle can never stop or steer it. A default handle names no voice.
struct VoiceHandle {
    std::uint16_t index = 0;
    std::uint16_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    bool operator==(const VoiceHandle&) const = default;
};

// Sums a fixed pool of voices into a ring of samples that an audio device drains.
//
// Everything but pull() belongs to the main thread. Voices move only in advance(), by the
// engine's clock, so whether a sound is still playing never depends on the audio thread or on
// whether a device listens at all. Nothing here allocates after construction.
class Mixer {
  public:
    static constexpr float kMinPitch = 1.0f / 32;
    static constexpr float kMaxPitch = 32.0f;

    explicit Mixer(std::size_t voices = 16, std::size_t bufferSamples = 16384);

    // Starts the clip on the lowest free voice. Returns an empty handle when every voice is busy
    // or there is nothing to play (no clip, or an empty one). Pitch 2 plays twice as fast and
    // ends in half the time; pitch is kept within [kMinPitch, kMaxPitch], volumes within [0, 1].
    // The clip must outlive the sound.
    VoiceHandle play(const Clip* clip, float pitch = 1.0f, float volume = 1.0f);
    // Stale handles are ignored by all of these.
    void stop(VoiceHandle handle);
    void setPitch(VoiceHandle handle, float pitch);
    void setVolume(VoiceHandle handle, float volume);
    // True until the clip has played to its end at the voice's pitch, or was stopped.
    bool playing(VoiceHandle handle) const;

    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }

    // Moves every voice forward by this much time and mixes that many samples into the ring.
    // Samples that do not fit are dropped; the voices move on all the same.
    void advance(double seconds);

    // Audio thread (or whichever one device thread consumes). Fills `out` with the oldest
    // unplayed samples, first dropping all but the newest `maxBacklog` beyond what `out` takes,
    // so a device that fell behind catches up instead of lagging. Pads with silence and returns
    // how many samples were real.
    std::size_t pull(std::span<float> out, std::size_t maxBacklog);
    // Samples mixed but not yet pulled.
    std::size_t buffered() const { return ring_.available(); }

  private:
    struct Voice {
        const float* samples = nullptr;
        // Positions in clip frames, fixed point with 32 fraction bits: stepping n samples one by
        // one lands exactly where one jump of n does, which keeps the playing state independent
        // of how much was rendered.
        std::uint64_t position = 0;
        std::uint64_t end = 0;
        std::uint64_t step = 0;
        float volume = 0.0f;
        std::uint16_t generation = 0;
        bool active = false;

        std::uint64_t samplesLeft() const { return (end - position + step - 1) / step; }
    };

    Voice* find(VoiceHandle handle);
    const Voice* find(VoiceHandle handle) const;
    static void mixVoice(Voice& voice, float* out, std::size_t count);
    void render(std::size_t count);
    void skip(std::size_t count);

    std::vector<Voice> voices_;
    std::vector<float> scratch_;
    SampleRing ring_;
    double owedSamples_ = 0.0;
    float master_ = 1.0f;
};

}  // namespace eng
