// Mixing: voices steered by handle, advanced by the engine's clock, summed into the ring.
#include "engine/platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/platform/audio/soft_limit.h"

namespace eng {

namespace {

// Positions and steps are fixed point: whole samples above the low 32 bits, the fraction within
// them. At pitch 1.5 the third step lands on 4.5, halfway between samples 4 and 5.
constexpr int kFractionBits = 32;
constexpr std::uint64_t kFractionMask = (std::uint64_t(1) << kFractionBits) - 1;
constexpr float kFractionScale = 1.0f / float(std::uint64_t(1) << kFractionBits);
constexpr std::size_t kChunk = 512;

std::uint64_t toStep(float pitch) {
    // Written so that NaN lands on the lowest pitch rather than slipping through.
    const float clamped =
        pitch > Mixer::kMinPitch ? std::min(pitch, Mixer::kMaxPitch) : Mixer::kMinPitch;
    return std::uint64_t(std::llround(double(clamped) * double(std::uint64_t(1) << kFractionBits)));
}

float toVolume(float volume) {
    // NaN fails the comparison and becomes silence, as negative volumes do.
    return volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
}

}  // namespace

// Locals instead of members, so the compiler knows the output cannot alias the voice.
void Mixer::mixVoice(Voice& voice, float* out, std::size_t count) {
    // The count must not run past the voice's end, as nothing here checks it. The result is added
    // to the output, so the caller clears the buffer first.
    const float* const samples = voice.samples;
    const std::uint64_t step = voice.step;
    const float volume = voice.volume;
    std::uint64_t position = voice.position;
    for (std::size_t i = 0; i < count; ++i) {
        const float* at = samples + (position >> kFractionBits);
        // Through a signed integer: one instruction, where unsigned 64-bit to float takes several.
        const float t = float(std::int64_t(position & kFractionMask)) * kFractionScale;
        out[i] += volume * (at[0] + (at[1] - at[0]) * t);
        position += step;
    }
    voice.position = position;
}

Mixer::Mixer(std::size_t voices, std::size_t bufferSamples)
    : voices_(std::clamp<std::size_t>(voices, 1, std::numeric_limits<std::uint16_t>::max())),
      scratch_(kChunk),
      ring_(bufferSamples) {}

VoiceHandle Mixer::play(const Clip* clip, float pitch, float volume) {
    if (!clip || clip->frames() == 0) return {};
    const auto free =
        std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.active; });
    // When every voice is busy the new sound is dropped with an empty handle; no playing voice is
    // cut off.
    if (free == voices_.end()) return {};
    Voice& voice = *free;
    // A new generation makes handles to the slot's earlier sound stop matching. The wrap goes from
    // 65535 to 1, so 0 is never given out.
    voice.generation = voice.generation == std::numeric_limits<std::uint16_t>::max()
                           ? 1
                           : std::uint16_t(voice.generation + 1);
    // The voice points into the clip's own samples, so the clip must stay alive and unmoved while
    // it plays.
    voice.samples = clip->padded();
    voice.position = 0;
    voice.end = std::uint64_t(clip->frames()) << kFractionBits;
    voice.step = toStep(pitch);
    voice.volume = toVolume(volume);
    voice.active = true;
    return {std::uint16_t(free - voices_.begin()), voice.generation};
}

Mixer::Voice* Mixer::find(VoiceHandle handle) {
    return const_cast<Voice*>(std::as_const(*this).find(handle));
}

const Mixer::Voice* Mixer::find(VoiceHandle handle) const {
    if (!handle || handle.index >= voices_.size()) return nullptr;
    const Voice& voice = voices_[handle.index];
    return voice.active && voice.generation == handle.generation ? &voice : nullptr;
}

void Mixer::stop(VoiceHandle handle) {
    if (Voice* voice = find(handle)) voice->active = false;
}

void Mixer::setPitch(VoiceHandle handle, float pitch) {
    if (Voice* voice = find(handle)) voice->step = toStep(pitch);
}

void Mixer::setVolume(VoiceHandle handle, float volume) {
    if (Voice* voice = find(handle)) voice->volume = toVolume(volume);
}

bool Mixer::playing(VoiceHandle handle) const {
    return find(handle) != nullptr;
}

void Mixer::setMasterVolume(float volume) {
    master_ = toVolume(volume);
}

void Mixer::advance(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0.0)) return;
    // Carry the fraction of a sample over, so thirty frames of 1/30 s are exactly one second;
    // the tiny tolerance keeps n / kSampleRate seconds from rounding down to n - 1 samples.
    owedSamples_ += seconds * kSampleRate;
    // For example, 1 ms is 44.1 samples: nine calls give 44 each while the carry grows to 0.9, and
    // the tenth gives 45, making 441 in all.
    const double whole = std::floor(owedSamples_ + 1e-6);
    owedSamples_ -= whole;
    const auto count = std::size_t(whole);
    // What the ring has no room for is not mixed, but the voices still move past it, so sounds end
    // on the engine's clock even when nobody drains the ring.
    const std::size_t mixed = std::min(count, ring_.space());
    render(mixed);
    skip(count - mixed);
}

void Mixer::render(std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        // The scratch buffer holds one chunk, so 1000 samples are mixed as 512 and then 488.
        const std::size_t n = std::min(kChunk, count - done);
        std::fill_n(scratch_.begin(), n, 0.0f);
        for (Voice& voice : voices_) {
            if (!voice.active) continue;
            const std::uint64_t left = voice.samplesLeft();
            // A voice with 100 samples left adds only those to the chunk, then frees its slot for
            // play().
            const auto run = std::size_t(std::min<std::uint64_t>(n, left));
            mixVoice(voice, scratch_.data(), run);
            if (run == left) voice.active = false;
        }
        // Limiting comes after summing and the master volume, because overlapping voices can add
        // up beyond full scale.
        for (std::size_t i = 0; i < n; ++i) scratch_[i] = softLimit(scratch_[i] * master_);
        ring_.write({scratch_.data(), n});
        done += n;
    }
}

void Mixer::skip(std::size_t count) {
    for (Voice& voice : voices_) {
        if (!voice.active) continue;
        if (count >= voice.samplesLeft()) {
            voice.active = false;
        } else {
            voice.position += voice.step * count;
        }
    }
}

std::size_t Mixer::pull(std::span<float> out, std::size_t maxBacklog) {
    // Sound beyond this request and the allowed backlog is dropped to bound the delay: with 2000
    // available, a request of 512 and a backlog of 1024, 464 samples are skipped, 512 are read and
    // 1024 remain.
    const std::size_t keep = out.size() + maxBacklog;
    const std::size_t available = ring_.available();
    if (available > keep) ring_.skip(available - keep);
    const std::size_t got = ring_.read(out);
    // A shortfall is filled with silence, and the returned count covers only the samples that came
    // from the ring.
    std::fill(out.begin() + std::ptrdiff_t(got), out.end(), 0.0f);
    return got;
}

}  // namespace eng
