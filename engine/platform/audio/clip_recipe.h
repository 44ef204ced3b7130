// Sounds authored in code: waveforms, envelopes and gliding notes, synthesized into clips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/audio/clip.h"

namespace eng {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// Times in seconds. The level rises over `attack`, falls to `sustain` over `decay`, and fades to
// silence over the note's last `release` seconds; the short defaults keep notes from clicking.
struct Envelope {
    double attack = 0.002;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.005;
};

// One tone of a recipe. The frequency glides from startHz to endHz over the note (evenly in
// pitch, so an octave takes as long at the top as at the bottom). Noise holds each random value
// for one period of the frequency: low frequencies rumble, high ones hiss.
struct Note {
    Waveform wave = Waveform::Sine;
    double startHz = 440.0;
    double endHz = 440.0;
    double start = 0.0;
    double duration = 0.1;
    Envelope envelope;
    float volume = 1.0f;
};

// A sound authored in code. Notes may overlap; they are summed and softly limited to [-1, 1].
// The seed drives the noise, so the same recipe always gives the same samples.
struct ClipRecipe {
    std::string name;
    std::vector<Note> notes;
    std::uint64_t seed = 1;
};

Clip synthesize(const ClipRecipe& recipe);

}  // namespace eng
