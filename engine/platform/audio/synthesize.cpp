// Clips from recipes: waveforms, envelopes, glides and seeded noise, alike on every machine.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/platform/audio/clip_recipe.h"
#include "engine/platform/audio/soft_limit.h"

namespace eng {

namespace {

// Our own generator rather than <random>'s distributions, whose output differs between
// standard libraries: a recipe must sound the same everywhere.
class NoiseSource {
  public:
    explicit NoiseSource(std::uint64_t seed) : state_(seed) {}

    std::uint64_t bits() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [-1, 1).
    float next() { return float(double(bits() >> 40) / double(1ull << 23) - 1.0); }

  private:
    std::uint64_t state_;
};

// Zero, negative and NaN times give no frames; others round to the nearest frame.
std::size_t toFrames(double seconds) {
    return seconds > 0.0 ? std::size_t(std::llround(seconds * kSampleRate)) : 0;
}

// The lower bound keeps addNote's ratio from dividing by zero; the upper one limits a step to one
// cycle per sample.
double clampHz(double hz) {
    return std::clamp(hz, 1.0, double(kSampleRate));
}

double envelopeAt(const Envelope& e, double t, double length) {
    double level = e.sustain;
    if (t < e.attack) {
        level = t / e.attack;
    } else if (t < e.attack + e.decay) {
        level = 1.0 - (1.0 - e.sustain) * (t - e.attack) / e.decay;
    }
    const double left = length - t;
    if (left < e.release) level *= left / e.release;
    return level;
}

float tone(Waveform wave, double phase) {
    switch (wave) {
        case Waveform::Sine:
            return float(std::sin(2.0 * std::numbers::pi * phase));
        case Waveform::Square:
            return phase < 0.5 ? 1.0f : -1.0f;
        case Waveform::Triangle:
            return float(1.0 - 4.0 * std::fabs(phase - 0.5));
        case Waveform::Saw:
            return float(2.0 * phase - 1.0);
        case Waveform::Noise:
            break;
    }
    return 0.0f;
}

// Adds onto what earlier notes left; `out` must already reach first + count.
void addNote(const Note& note, NoiseSource noise, std::vector<float>& out) {
    const std::size_t first = toFrames(note.start);
    const std::size_t count = toFrames(note.duration);
    const double from = clampHz(note.startHz);
    const double ratio = clampHz(note.endHz) / from;
    const double length = double(count) / kSampleRate;
    double phase = 0.0;
    float held = noise.next();
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / kSampleRate;
        const float value = note.wave == Waveform::Noise ? held : tone(note.wave, phase);
        out[first + i] += note.volume * float(envelopeAt(note.envelope, t, length)) * value;
        // The glide is even in pitch, not in Hz: from 200 to 800 it passes 400 halfway. Summing
        // steps keeps the wave continuous while the frequency moves.
        phase += from * std::pow(ratio, double(i) / double(count)) / kSampleRate;
        if (phase >= 1.0) {
            phase -= std::floor(phase);
            // Noise holds one value per cycle, so the note's frequency sets how fast it changes.
            held = noise.next();
        }
    }
}

}  // namespace

Clip synthesize(const ClipRecipe& recipe) {
    std::size_t frames = 0;
    for (const Note& note : recipe.notes) {
        // Start and duration are rounded separately, exactly as addNote does, so its last write
        // stays inside the buffer.
        const std::size_t length = toFrames(note.duration);
        if (length > 0) frames = std::max(frames, toFrames(note.start) + length);
    }
    std::vector<float> samples(frames, 0.0f);
    // Each note draws from its own stream, so editing one note leaves the others' noise alone.
    NoiseSource streams(recipe.seed);
    for (const Note& note : recipe.notes) {
        addNote(note, NoiseSource(streams.bits()), samples);
    }
    // Limited after summing, so overlaps are bent as a whole: two samples of 0.5 make 1.0, which
    // becomes about 0.94.
    std::transform(samples.begin(), samples.end(), samples.begin(), softLimit);
    return Clip(recipe.name, std::move(samples));
}

}  // namespace eng
