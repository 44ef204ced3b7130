// A busy frame of play (200 sprites, 20 triggers, 30 labels at 540x960), and the still screens.
#include <benchmark/benchmark.h>

#include "bench/budget.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/draw/draw_system.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "engine/world/physics.h"
#include "tests/support/counting_allocator.h"

namespace {

constexpr double kFrame = 1.0 / 30.0;
const char* kArt =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
    "<circle cx='50' cy='50' r='44' fill='#e8412c' stroke='#5a1a10' stroke-width='6'/></svg>";

// Adds 90 / 30 = 3 to the rotation each frame, so the sprite never has the same angle two frames
// running.
struct Turner : eng::Component {
    void update() override { transform().localRotation += 90 * float(engine().time().deltaTime()); }
};

// The scale swings between 0.95 and 1.05, about once in 1.05 s of game time (2π / 6). It is
// computed from the clock and not added up, so it cannot drift.
struct Pulse : eng::Component {
    void update() override {
        const float s = 1 + 0.05f * std::sin(6 * float(engine().time().time()));
        transform().localScale = {s, s};
    }
};

// Busy adds the turning sprites and the physics bodies, Still adds nothing that moves, and Pulsing
// is Still plus one button that changes size.
enum class Motion { Busy, Still, Pulsing };

struct BusyFrame {
    // Must stay the first member: physics and draw are constructed from it, and being destroyed in
    // reverse order they go before it.
    eng::Engine engine;
    eng::PhysicsSystem physics{engine};
    eng::DrawSystem draw{engine, 540, 960};

    // Registers the art and the scene, loads it and runs one whole frame, so the first update and
    // the first painting are done before a benchmark starts counting.
    explicit BusyFrame(Motion motion = Motion::Busy) {
        draw.sprites().add("ball", kArt);
        engine.registry().add(0, "busy", [motion](eng::Scene& s) {
            for (int i = 0; i < 200; ++i) {
                eng::GameObject* o = s.create("sprite");
                // Ten columns by twenty rows, one unit apart and centred on the origin: i = 0 lies
                // at (-4.5, -9.5), i = 199 at (4.5, 9.5).
                o->transform().localPosition = {float(i % 10) - 4.5f, float(i / 10) - 9.5f};
                auto* r = o->addComponent<eng::SpriteRenderer>();
                r->sprite = "ball";
                if (motion != Motion::Busy) continue;
                // Every fourth sprite turns, 50 of the 200.
                if (i % 4 == 0) o->addComponent<Turner>();
                // The first two rows get bodies. Without gravity they stay in place, so the
                // physics load is the same in each frame.
                if (i < 20) {
                    o->addComponent<eng::Rigidbody>()->gravityScale = 0;
                    o->addComponent<eng::Collider>()->radius = 0.5f;
                }
            }
            eng::GameObject* canvas = s.create("Canvas");
            canvas->addComponent<eng::Canvas>();
            for (int i = 0; i < 30; ++i) {
                eng::GameObject* o = s.create("label", canvas);
                // Rows are 60 apart and 60 high, so labels stack without overlapping, from 880
                // down to 880 - 29 * 60 = -860.
                o->layout() = {.anchoredPosition = {0, 880.f - float(i) * 60}, .size = {600, 60}};
                auto* l = o->addComponent<eng::TextLabel>();
                // Half the labels are Arabic and half Latin, so both right-to-left and
                // left-to-right text are in the frame.
                l->setText(i % 2 ? "Score 120" : "النتيجة 120");
                l->setFontSize(40);
            }
            if (motion != Motion::Pulsing) return;
            eng::GameObject* button = s.create("play", canvas);
            button->layout() = {.anchoredPosition = {0, -200}, .size = {420, 200}};
            button->addComponent<eng::Image>()->sprite = "ball";
            button->addComponent<Pulse>();
        });
        engine.loadSceneNow(0);
        frame();
    }

    // Updates before drawing, so the picture and the damage list read afterwards belong to the
    // state just computed.
    void frame() {
        engine.frame(kFrame);
        draw.draw();
    }
};

void BusyFrameUpdateAndDraw(benchmark::State& state) {
    BusyFrame busy;
    long long frames = 0, allocations = 0;
    for (auto _ : state) {
        const long long before = counting::count();
        busy.frame();
        allocations += counting::count() - before;
        ++frames;
    }
    state.counters["budget_ms"] = 3;
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["budget_allocs"] = 0;
}

// A frame of a screen at rest: updated, listed and compared, and nothing painted (still) or
// the button's rectangle (pulsing).
void RestingFrame(benchmark::State& state, Motion motion, double budgetUs) {
    BusyFrame rest(motion);
    long long frames = 0, painted = 0;
    for (auto _ : state) {
        rest.frame();
        // Sums the damage boxes of the frame just drawn; an empty list adds nothing, which is what
        // the still screen's budget of 0 asks for.
        for (const eng::PixelBox& box : rest.draw.damage()) painted += box.area();
        ++frames;
    }
    state.counters["painted_px_per_frame"] = double(painted) / double(frames);
    state.counters["budget_us"] = budgetUs;
}
void StillFrame(benchmark::State& state) {
    // One percent of a 30th of a second, about 333 µs.
    RestingFrame(state, Motion::Still, 1e6 / 30 * 0.01);
    state.counters["budget_painted_px_per_frame"] = 0;
}
void PulsingButtonFrame(benchmark::State& state) {
    // Three percent of a 30th of a second, 1000 µs.
    RestingFrame(state, Motion::Pulsing, 1e6 / 30 * 0.03);
    state.counters["budget_painted_px_per_frame"] = 540 * 960 / 10;  // a tenth of the frame
}
BENCHMARK(BusyFrameUpdateAndDraw)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(StillFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PulsingButtonFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
