// The engine core's costs: a frame of many objects, routines started and ended, steady allocations.
#include <benchmark/benchmark.h>

#include "bench/budget.h"

#include "engine/core/engine.h"
#include "tests/support/counting_allocator.h"

namespace {

// Game time passed to each engine.frame call here, about 33.3 ms, whatever the frame really costs.
constexpr double kFrame = 1.0 / 30.0;

struct Spinner : eng::Component {
    float speed = 90;
    void update() override {
        transform().localRotation += speed * float(engine().time().deltaTime());
    }
};

struct Waiter : eng::Component {
    // Waits 20 ms, less than one 33.3 ms step, so a routine started between frames is over after
    // the next one. A wait longer than kFrame would leave routines pending across iterations.
    eng::Routine pause() { co_await eng::waitSeconds(0.02); }
    // Has no end, so each started tick is still there to be resumed in later frames.
    eng::Routine tick() {
        for (;;) co_await eng::waitFrame();
    }
};

// Runs one frame after loading, so that first-frame work falls outside the timed loops. The
// objects share the name "spinner", by which the benchmarks find one to hang a Waiter on.
void buildObjects(eng::Engine& engine, int n) {
    engine.registry().add(0, "bench", [n](eng::Scene& s) {
        for (int i = 0; i < n; ++i) s.create("spinner")->addComponent<Spinner>();
    });
    engine.loadSceneNow(0);
    engine.frame(kFrame);
}

void FrameOf2000Objects(benchmark::State& state) {
    eng::Engine engine;
    buildObjects(engine, 2000);
    for (auto _ : state) engine.frame(kFrame);
    state.counters["budget_ms"] = 3;
}
BENCHMARK(FrameOf2000Objects)->Unit(benchmark::kMillisecond);

void StartAndFinish10000Routines(benchmark::State& state) {
    eng::Engine engine;
    buildObjects(engine, 1);
    auto* w = engine.find("spinner")->addComponent<Waiter>();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) w->StartCoroutine(w->pause());
        engine.frame(kFrame);  // every one of them ends here
    }
    state.counters["budget_ms"] = 3;
}
BENCHMARK(StartAndFinish10000Routines)->Unit(benchmark::kMillisecond);

void SteadyFrameAllocations(benchmark::State& state) {
    eng::Engine engine;
    buildObjects(engine, 2000);
    auto* w = engine.find("spinner")->addComponent<Waiter>();
    for (int i = 0; i < 100; ++i) w->StartCoroutine(w->tick());
    for (int i = 0; i < 10; ++i) engine.frame(kFrame);
    long long frames = 0, during = 0;
    for (auto _ : state) {
        // Read right around the frame, so the loop's own bookkeeping stays out of the sum.
        const long long before = counting::count();
        engine.frame(kFrame);
        during += counting::count() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(during) / double(frames);
    state.counters["budget_allocs"] = 0;
}
BENCHMARK(SteadyFrameAllocations)->Unit(benchmark::kMicrosecond);

void RoutineStartAllocations(benchmark::State& state) {
    eng::Engine engine;
    buildObjects(engine, 1);
    auto* w = engine.find("spinner")->addComponent<Waiter>();
    for (int i = 0; i < 1000; ++i) w->StartCoroutine(w->pause());  // warm the pool
    engine.frame(kFrame);
    long long starts = 0, during = 0;
    for (auto _ : state) {
        const long long before = counting::count();
        w->StartCoroutine(w->pause());
        during += counting::count() - before;
        // A frame after every 500 starts ends the waiting routines, so no more than 500 are
        // pending, half of the 1000 that warmed the pool. It runs after the count is taken: its
        // allocations are not charged to the starts, but its time is measured.
        if (++starts % 500 == 0) engine.frame(kFrame);
    }
    state.counters["allocs_per_start"] = double(during) / double(starts);
    state.counters["budget_allocs"] = 0;
}
BENCHMARK(RoutineStartAllocations)->Unit(benchmark::kNanosecond);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
