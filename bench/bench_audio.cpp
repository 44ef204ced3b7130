// Sound costs: mixing a full pool of voices for one frame, and making a clip from its recipe.
#include <benchmark/benchmark.h>

#include "bench/budget.h"

#include "engine/platform/audio/clip_recipe.h"
#include "engine/platform/audio/mixer.h"
#include "engine/platform/audio/silent_audio_device.h"

namespace {

eng::Note tone(double seconds) {
    eng::Note n;
    n.duration = seconds;
    n.startHz = 300;
    n.endHz = 900;
    return n;
}

void MixSixteenVoicesForAFrame(benchmark::State& state) {
    const eng::Clip clip = eng::synthesize({"tone", {tone(1000)}, 1});
    eng::Mixer mixer(16);
    eng::SilentAudioDevice device;
    device.attach(&mixer);
    for (int i = 0; i < 16; ++i) mixer.play(&clip, 0.7f + 0.1f * float(i), 0.3f);
    for (auto _ : state) {
        mixer.advance(1.0 / 30);
        device.pump();
    }
    state.counters["budget_us"] = 1000;  // our own: a thirtieth of the 33-ms frame
}
BENCHMARK(MixSixteenVoicesForAFrame)->Unit(benchmark::kMicrosecond);

void SynthesizeOneSecondClip(benchmark::State& state) {
    eng::Note square = tone(1);
    square.wave = eng::Waveform::Square;
    for (auto _ : state) benchmark::DoNotOptimize(eng::synthesize({"tone", {square, tone(1)}, 1}));
}
BENCHMARK(SynthesizeOneSecondClip)->Unit(benchmark::kMillisecond);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
