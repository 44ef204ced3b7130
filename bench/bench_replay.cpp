// Replays: how much faster than real time a recorded game is checked headless, what recording
// adds to a frame (time and allocations), and how many bytes a minute of play takes.
#include <benchmark/benchmark.h>

#include "bench/budget.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/replay_playback.h"
#include "app/runtime.h"
#include "engine/core/log.h"
#include "game/core/game_manager.h"
#include "game/gameplay/drops_controller.h"
#include "game/replay/replay_folder.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/game_instances.h"

namespace {

constexpr double kFrame = 1.0 / 30.0;
using game::replay::Replay;

// A headless program as a new one starts, in a data folder of its own.
struct Program {
    std::string folder;
    app::Options options;
    std::unique_ptr<app::Runtime> runtime;
    explicit Program(const char* name, bool bot) {
        folder = std::filesystem::temp_directory_path() / (std::string("yumbler-bench-") + name);
        std::filesystem::remove_all(folder);
        game::testing::forgetInstances();
        game::DropsController::minTime = 1.0f;
        game::DropsController::maxTime = 2.0f;
        eng::Log::drain();
        options.headless = options.offline = options.seeded = true;
        options.autoplay = bot;
        options.seed = 17;
        options.dataDir = folder;
        std::string error;
        options.assetsDir = app::findAssets(options, error);
        runtime = std::make_unique<app::Runtime>(options);
    }
    void frame() {
        runtime->beforeFrame();
        runtime->engine.frame(kFrame);
    }
};

// The bot's games of Zureza Zozezi with items, recorded until `gameSeconds` of play are kept.
std::vector<Replay> recordedGames(double gameSeconds) {
    Program p("record", true);
    std::vector<Replay> games;
    double kept = 0;
    p.runtime->replays.onRecorded = [&](const Replay& r) {
        games.push_back(r);
        kept += r.outcome.gameTime;
    };
    p.runtime->engine.loadSceneNow(4);
    game::GameManager* gm = game::GameManager::instance.get();
    gm->InitializeData();
    gm->yumblerFruits = gm->cruncherFruits = gm->itemAmulet = 3;
    for (int i = 0; i < 30 * 3600 && kept < gameSeconds; ++i) p.frame();
    return games;
}

const std::vector<std::string>& gameFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        const std::string folder = std::filesystem::temp_directory_path() / "yumbler-bench-files";
        std::filesystem::create_directories(folder);
        int n = 0;
        for (const Replay& r : recordedGames(600)) {
            out.push_back(folder + "/" + std::to_string(++n) + ".yrp");
            std::ofstream(out.back(), std::ios::binary) << game::replay::encode(r);
        }
        return out;
    }();
    return files;
}

// Ten minutes of recorded play checked as `--headless --replay` checks them: the figure is the
// frames alone, the program's start-up (sounds synthesized, sprites found) apart.
void HeadlessPlaybackFasterThanRealTime(benchmark::State& state) {
    double gameSeconds = 0, wallSeconds = 0;
    int drifted = 0;
    for (auto _ : state) {
        for (const std::string& file : gameFiles()) {
            Program p("play", false);
            app::muteForChecking(*p.runtime);
            app::ReplayPlayer player(*p.runtime);
            std::string error;
            if (!player.open(file, error)) state.SkipWithError(error.c_str());
            const auto begin = std::chrono::steady_clock::now();
            while (!player.done()) player.frame();
            wallSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            const auto v = player.finish();
            drifted += !v.matched;
            gameSeconds += v.outcome.gameTime;
        }
    }
    state.counters["times_real_time"] = gameSeconds / wallSeconds;
    state.counters["budget_times"] = 1000;
    state.counters["s_per_10_min"] = 600 * wallSeconds / gameSeconds;
    state.counters["budget_s_per_10_min"] = 0.6;
    state.counters["drifted"] = drifted;
    state.counters["budget_drifted"] = 0;
}
BENCHMARK(HeadlessPlaybackFasterThanRealTime)->Unit(benchmark::kMillisecond)->Iterations(2);

// What the systems of a playback cost per frame: the silent mixer's playing states and the
// physics steps, each timed on their own over the same recorded frames.
void PlaybackFrameParts(benchmark::State& state) {
    Program p("parts", false);
    app::ReplayPlayer player(*p.runtime);
    std::string error;
    player.open(gameFiles().front(), error);
    for (int i = 0; i < 30 * 20; ++i) player.frame();  // into the game
    double audio = 0, physics = 0, all = 0;
    long long frames = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        if (player.done()) break;
        const auto a = clock::now();
        player.frame();
        const auto b = clock::now();
        p.runtime->audio.beginFrame();
        p.runtime->audio.lateUpdate();
        const auto c = clock::now();
        p.runtime->physics.physicsStep(eng::Time::kFixedStep);
        const auto d = clock::now();
        all += std::chrono::duration<double>(b - a).count();
        audio += std::chrono::duration<double>(c - b).count();
        physics += std::chrono::duration<double>(d - c).count();
        ++frames;
    }
    state.counters["frame_us"] = 1e6 * all / double(frames);
    state.counters["mixer_us"] = 1e6 * audio / double(frames);
    // a frame of 1/30 s takes one or two physics steps of 0.02 s
    state.counters["physics_step_us"] = 1e6 * physics / double(frames);
}
BENCHMARK(PlaybackFrameParts)->Unit(benchmark::kMicrosecond)->Iterations(30 * 60);

// Recording during a bot game: the recorder's own steps a frame (its frame start and end, the
// lane, a hash every thirtieth frame) against the 33-ms frame, and what they ask of the
// allocator once the game runs.
void RecordingCostPerFrame(benchmark::State& state) {
    Program p("recording", true);
    p.runtime->engine.loadSceneNow(4);
    for (int i = 0; i < 30 * 45; ++i) p.frame();  // the tutorial is read, the game runs
    auto& replays = p.runtime->replays;
    if (!replays.recording()) state.SkipWithError("no game is being recorded");
    long long frames = 0, allocations = 0;
    double seconds = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const long long before = counting::count();
        const auto a = clock::now();
        replays.beginFrame();
        benchmark::DoNotOptimize(
            replays.lane(int(frames / 15 % 3) - 1));  // a move every half second
        if (frames % 30 == 0) benchmark::DoNotOptimize(p.runtime->replayGame.stateHash());
        replays.lateUpdate();
        seconds += std::chrono::duration<double>(clock::now() - a).count();
        allocations += counting::count() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["budget_allocs"] = 0;
    state.counters["recorder_us"] = 1e6 * seconds / double(frames);
    state.counters["percent_of_frame"] = 100 * (seconds / double(frames)) / kFrame;
    state.counters["budget_percent_of_frame"] = 1;
}
BENCHMARK(RecordingCostPerFrame)->Unit(benchmark::kMicrosecond)->Iterations(30 * 60 * 5);

// Bytes a minute: the bot's headless games, and a minute of windowed play (measured frame
// times, a lane move every half second, a tap now and then).
void FileBytesPerMinute(benchmark::State& state) {
    double bytes = 0, minutes = 0;
    for (auto _ : state)
        for (const std::string& file : gameFiles()) {
            Replay r;
            std::string error;
            game::replay::readReplay(file, r, error);
            bytes += double(std::filesystem::file_size(file));
            minutes += r.outcome.gameTime / 60;
        }
    Replay windowed;
    uint32_t seed = 1;
    double t = 0;
    while (t < 60) {
        seed = seed * 1103515245u + 12345u;
        const double dt = (31000 + seed % 5000) / 1e6;
        t += dt;
        if (windowed.frames.size() % 15 == 0)
            windowed.events.push_back(
                {game::replay::Action(6 + seed % 3), game::replay::Phase::InFrame});
        windowed.frames.push_back({dt, uint32_t(windowed.events.size())});
    }
    state.counters["bytes_per_minute"] = bytes / minutes;
    state.counters["budget_bytes_per_minute"] = 20 * 1024;
    state.counters["windowed_bytes_per_minute"] = double(game::replay::encode(windowed).size());
    state.counters["budget_windowed_bytes_per_minute"] = 20 * 1024;
}
BENCHMARK(FileBytesPerMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
