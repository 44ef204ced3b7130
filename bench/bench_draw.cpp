// A busy frame of play: 200 sprites (a quarter of them turning), 20 falling triggers and 30
// text labels, updated and drawn in software at 540x960.
#include <benchmark/benchmark.h>

#include <string>

#include "counting_allocator.h"
#include "engine/core/engine.h"
#include "engine/draw/draw_system.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/platform/render/painter.h"
#include "engine/platform/render/text_label_cache.h"
#include "engine/platform/render/text_renderer.h"
#include "engine/world/physics.h"

namespace {

constexpr double kFrame = 1.0 / 30.0;
const char* kArt =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
    "<circle cx='50' cy='50' r='44' fill='#e8412c' stroke='#5a1a10' stroke-width='6'/></svg>";

struct Turner : eng::Component {
    void update() override {
        transform().localRotation += 90 * float(engine().time().deltaTime());
    }
};

struct BusyFrame {
    eng::Engine engine;
    eng::PhysicsSystem physics{engine};
    eng::DrawSystem draw{engine, 540, 960};
    eng::TextRenderer text;
    std::vector<std::unique_ptr<eng::TextLabelCache>> labels;
    eng::TextStyle style;
    const std::string english = "Score 120", arabic = "النتيجة 120";

    BusyFrame() {
        draw.sprites().add("ball", kArt);
        engine.registry().add(0, "busy", [](eng::Scene& s) {
            for (int i = 0; i < 200; ++i) {
                eng::GameObject* o = s.create("sprite");
                o->transform().localPosition = {float(i % 10) - 4.5f, float(i / 10) - 9.5f};
                auto* r = o->addComponent<eng::SpriteRenderer>();
                r->sprite = "ball";
                if (i % 4 == 0) o->addComponent<Turner>();
                if (i < 20) {
                    o->addComponent<eng::Rigidbody>()->gravityScale = 0;
                    o->addComponent<eng::Collider>()->radius = 0.5f;
                }
            }
        });
        engine.loadSceneNow(0);
        style.sizePx = 36;
        style.boxWidth = 300;
        style.boxHeight = 60;
        for (int i = 0; i < 30; ++i) labels.push_back(std::make_unique<eng::TextLabelCache>(text));
        frame();
    }

    void frame() {
        engine.frame(kFrame);
        eng::Bitmap& image = const_cast<eng::Bitmap&>(draw.draw());
        eng::Painter painter(image);
        for (size_t i = 0; i < labels.size(); ++i) {
            const eng::Bitmap& label = labels[i]->render(i % 2 ? english : arabic, style);
            painter.drawImage(label, {{270, 40.f + float(i) * 30}, 0, {1, 1}});
        }
    }
};

void BusyFrameUpdateAndDraw(benchmark::State& state) {
    BusyFrame busy;
    long long frames = 0, allocations = 0;
    for (auto _ : state) {
        const long long before = bench::allocations.load();
        busy.frame();
        allocations += bench::allocations.load() - before;
        ++frames;
    }
    state.counters["budget_ms"] = 3;
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
}
BENCHMARK(BusyFrameUpdateAndDraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
