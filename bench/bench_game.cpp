// A game as the bot plays it headless: how much faster than real time it runs, what steady
// play asks of the allocator, and the cost of the busiest frame (every pooled drop falling,
// the lucky effect on, a catch popping and a hit flashing the screen) updated and drawn in
// software at 540x960.
#include <benchmark/benchmark.h>

#include "bench/budget.h"

#include <chrono>
#include <filesystem>

#include "app/runtime.h"
#include "engine/core/log.h"
#include "engine/draw/draw_system.h"
#include "engine/world/physics.h"
#include "game/core/game_manager.h"
#include "game/gameplay/catch_feedback.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "tests/support/counting_allocator.h"

namespace {

constexpr double kFrame = 1.0 / 30.0;

// One headless run of Zureza Zozezi with the bot playing, from the state a new program starts
// in: an empty data folder of its own, no log lines left over, and the drop interval that is
// shared by every game of a run back at its first value (an earlier benchmark's game leaves it
// at a late game's pace, and the different game that follows meets tints not seen before).
struct BotGame {
    std::string folder = [] {
        const std::string f = std::filesystem::temp_directory_path() / "yumbler-bench";
        std::filesystem::remove_all(f);
        eng::Log::drain();
        game::DropsController::minTime = 1.0f;
        game::DropsController::maxTime = 2.0f;
        return f;
    }();
    app::Options options = [this] {
        app::Options o;
        o.headless = true;
        o.autoplay = true;
        o.seed = 17;
        o.seeded = true;
        o.dataDir = folder;
        std::string error;
        o.assetsDir = app::findAssets(o, error);
        return o;
    }();
    app::Runtime runtime{options};

    explicit BotGame(bool items = true) {
        if (!items)
            runtime.bot = std::make_unique<app::AutoPlayer>(runtime.engine, runtime.input, false);
        runtime.engine.loadSceneNow(4);
    }
    void frame() {
        runtime.beforeFrame();
        runtime.engine.frame(kFrame);
    }
    bool over() const {
        const game::GameManager* gm = game::GameManager::instance.get();
        return gm && gm->failed;
    }
};

void BotGameFasterThanRealTime(benchmark::State& state) {
    double gameSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        BotGame game;
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < 30 * 300 && !game.over(); ++i) game.frame();  // five minutes at most
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        gameSeconds += game.runtime.engine.time().time();
    }
    state.counters["times_real_time"] = gameSeconds / wallSeconds;
    state.counters["budget_times"] = 1000;
}
BENCHMARK(BotGameFasterThanRealTime)->Unit(benchmark::kMillisecond)->Iterations(3);

// Without items: using one saves the player's record, which is no steady play.
// Every pooled drop falls for a moment at the top of the screen and goes back to its pool, so
// that its body and its picture are made before the frames are counted: a rare drop (an amulet,
// say) seen for the first time later is a warm-up, not a steady frame.
void showEveryDropOnce(BotGame& game) {
    game::DropsController* drops = game::LevelController::instance->drops.get();
    std::vector<eng::GameObject*> shown;
    const auto show = [&](eng::GameObject* o) {
        if (!o || o->activeSelf()) return;
        o->setWorldPosition({o->worldPosition().x, 9.f});
        o->setActive(true);
        shown.push_back(o);
    };
    for (auto& o : drops->collecatble) show(o.get());
    for (auto& o : drops->obstacle) show(o.get());
    show(drops->luckyAmulet.get());
    show(drops->evilAmulet.get());
    for (int i = 0; i < 2; ++i) {
        game.frame();
        game.runtime.draw.draw();
    }
    for (eng::GameObject* o : shown) o->setActive(false);
    game.frame();
    game.runtime.draw.draw();
}

void SteadyPlayAllocations(benchmark::State& state) {
    BotGame game(false);
    for (int i = 0; i < 30 * 45;
         ++i) {  // the tutorial is read, then pools, routines and textures warm up
        game.frame();
        game.runtime.draw.draw();
    }
    showEveryDropOnce(game);
    long long frames = 0, allocations = 0, renderFrames = 0, renderAllocations = 0;
    eng::DrawSystem& draw = game.runtime.draw;
    for (auto _ : state) {
        const long long renders = draw.labelRenders() + draw.sprites().rasterizeCount();
        const long long before = counting::count();
        game.frame();
        draw.draw();
        const long long used = counting::count() - before;
        ++frames;
        // A label whose text changed renders anew, which the text library does with
        // allocations; so does art drawn at a pixel size not seen before (a lid that blinks
        // while the Yumbler squashes, a gauge at a new reading), once for each size.
        if (draw.labelRenders() + draw.sprites().rasterizeCount() != renders) {
            ++renderFrames;
            renderAllocations += used;
        } else {
            allocations += used;
        }
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames - renderFrames);
    state.counters["budget_allocs"] = 0;
    state.counters["rendering_frames"] = double(renderFrames);
    state.counters["allocs_in_them"] = double(renderAllocations);
}
BENCHMARK(SteadyPlayAllocations)->Unit(benchmark::kMicrosecond)->Iterations(30 * 60);

// A game that ended well: the Yumbler cheers and coins fly to the counter again and again.
void SteadyCelebrationAllocations(benchmark::State& state) {
    BotGame game(false);
    for (int i = 0; i < 30 * 45; ++i) {
        game.frame();
        game.runtime.draw.draw();
    }
    game::CatchFeedback* fx = game::CatchFeedback::instance.get();
    if (fx) fx->Cheer();
    eng::DrawSystem& draw = game.runtime.draw;
    long long frames = 0, allocations = 0, steady = 0;
    for (int warm = 0; warm < 60; ++warm) {  // every look of the flight seen once
        if (fx && warm % 24 == 0) fx->CoinsEarned(3);
        game.frame();
        draw.draw();
    }
    for (auto _ : state) {
        if (fx && frames % 24 == 0) fx->CoinsEarned(3);
        const long long renders = draw.labelRenders() + draw.sprites().rasterizeCount();
        const long long before = counting::count();
        game.frame();
        draw.draw();
        const long long used = counting::count() - before;
        ++frames;
        if (draw.labelRenders() + draw.sprites().rasterizeCount() == renders) {
            ++steady;
            allocations += used;
        }
    }
    state.counters["allocs_per_frame"] = steady ? double(allocations) / double(steady) : 0;
    state.counters["budget_allocs"] = 0;
    state.counters["steady_frames"] = double(steady);
}
BENCHMARK(SteadyCelebrationAllocations)->Unit(benchmark::kMicrosecond)->Iterations(30 * 20);

void BusiestGameFrame(benchmark::State& state) {
    BotGame game;
    for (int i = 0; i < 30 * 5; ++i) game.frame();
    game::DropsController* drops = game::LevelController::instance->drops.get();
    drops->lucky = true;  // every drop shows its golden picture
    std::vector<eng::GameObject*> all;
    for (auto& o : drops->collecatble) all.push_back(o.get());
    for (auto& o : drops->obstacle) all.push_back(o.get());
    all.push_back(drops->luckyAmulet.get());
    all.push_back(drops->evilAmulet.get());
    float x = -3.2f, y = 9.f;
    for (eng::GameObject* o : all) {
        o->setWorldPosition({x, y});
        o->setActive(true);
        x = x > 3 ? -3.2f : x + 3.2f;
        y -= 0.8f;
    }
    game::CatchFeedback* fx = game::CatchFeedback::instance.get();
    if (fx) fx->Cheer();  // and a celebration plays: the Yumbler bounces, coins fly
    int frame = 0;
    for (auto _ : state) {
        if (fx && frame % 8 == 0) {  // the flash, the shake and the pop never stop
            fx->Hurt();
            fx->Caught({0, -7}, game::CollectableType::item1, 20);
        }
        if (fx && frame++ % 24 == 0) fx->CoinsEarned(3);
        for (eng::GameObject* o : all)  // keep them all on screen
            if (o->worldPosition().y < -8 || !o->activeSelf()) {
                o->setActive(true);
                o->setWorldPosition({o->worldPosition().x, 9.f});
            }
        game.frame();
        game.runtime.draw.draw();
    }
    state.counters["budget_ms"] = 3;
    state.counters["objects_falling"] = double(all.size());
}
BENCHMARK(BusiestGameFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
