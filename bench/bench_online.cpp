// The whole game's frame (update and software drawing at 540x960) while its uploads hang: the
// player is signed in on this computer's own cloud, but the database answers nothing, so every
// upload waits out its 6-s timeout. Frames are paced at 30 a second, as in windowed play, and
// the longest one must stay within the 33-ms frame.
#include <benchmark/benchmark.h>

#include "bench/budget.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/runtime.h"
#include "cloud/server.h"
#include "cloud/store.h"
#include "engine/core/log.h"
#include "game/core/game_manager.h"
#include "game/online/db_manager.h"
#include "game/online/fb_manager.h"
#include "game/online/services.h"
#include "tests/support/loopback_servers.h"

namespace {

using Clock = std::chrono::steady_clock;
// Serves both as the game time of a frame and, in the first benchmark, as the real time between
// frame starts.
constexpr double kFrame = 1.0 / 30;

// Signs in first, draws until the pictures are ready, then times each frame by itself while an
// upload is kept waiting. The benchmark's own time includes the pacing sleep, so the figures to
// read are the counters.
void GameFrameWhileUploadsHang(benchmark::State& state) {
    // Declared before the runtime and so destroyed after it: the game's connections never outlive
    // the server they wait on.
    eng::testing::RawServer silent(eng::testing::RawServer::Behaviour::Silent);
    const std::string folder = std::filesystem::temp_directory_path() / "yumbler-bench-online";
    std::filesystem::remove_all(folder);
    app::Options options;
    options.headless = true;
    options.dataDir = folder;
    options.databaseUrl = silent.url();
    app::Runtime runtime(options);
    runtime.engine.loadSceneNow(1);
    runtime.engine.frame(kFrame);
    game::GameManager& gm = *game::GameManager::instance;
    // Set by hand because the silent database would never answer the reads of items and scores.
    gm.allowToConnect = gm.agreementAccepted = gm.itemsLoaded = gm.ffScoresLoaded = true;
    if (auto* fb = game::FBManager::instance.get()) fb->Connect();
    // At most 300 frames, 10 s of game time. They are not paced, so the real wait can be much
    // shorter.
    for (int i = 0; i < 300 && !gm.connected; ++i) {
        runtime.beforeFrame();
        runtime.engine.frame(kFrame);
    }
    if (!gm.connected) {
        state.SkipWithError("the sign-in did not complete");
        return;
    }
    for (int i = 0; i < 30; ++i) {  // every picture rasterized once before measuring
        runtime.engine.frame(kFrame);
        runtime.draw.draw();
    }
    game::DBManager& db = *game::DBManager::instance;
    std::vector<double> frames;
    frames.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        // Starts an upload only when none is in flight, so when one times out the next takes its
        // place and requests do not pile up.
        if (runtime.online.http().inFlight() == 0) gm.StartCoroutine(db.PostItemsRequest());
        const auto begin = Clock::now();
        runtime.engine.frame(kFrame);
        runtime.draw.draw();
        // Taken before the sleep, so only the update and the drawing count.
        const auto took = Clock::now() - begin;
        frames.push_back(std::chrono::duration<double, std::milli>(took).count());
        // Counts from the frame's start, not its end: a 5 ms frame sleeps about 28 ms, and one
        // over 33.3 ms does not sleep at all.
        std::this_thread::sleep_until(begin + std::chrono::duration<double>(kFrame));
    }
    std::sort(frames.begin(), frames.end());
    // After the sort the last entry is the longest frame, and the middle one, index 110 of 220,
    // the median.
    state.counters["longest_frame_ms"] = frames.back();
    state.counters["median_frame_ms"] = frames[frames.size() / 2];
    state.counters["budget_longest_frame_ms"] = 1000 * kFrame;
    // A flag, 1 or 0, not a number of failed uploads.
    state.counters["failed_uploads"] = gm.errorItemPosting ? 1 : 0;
}
// 220 frames at 30 a second last about 7.3 s, longer than the 6-s timeout, so the run covers an
// upload timing out and the next one starting.
BENCHMARK(GameFrameWhileUploadsHang)->Iterations(220)->Unit(benchmark::kMillisecond);

// The leaderboard of 100,000 players as a player meets it: the game signed in on a cloud of
// this computer that holds them, the leaderboard read asked for, frames run until the sorted
// list is there. The whole wait has a budget of 300 ms; the longest frame is printed too.
void LeaderboardFromTheLocalCloud(benchmark::State& state) {
    const std::string folder = std::filesystem::temp_directory_path() / "yumbler-bench-board";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/cloud");
    std::string error;
    auto store = cloud::openSqliteStore({folder + "/cloud/seeded.db", false}, error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::thread> writers;
    // Eight threads each take every eighth player: writer 3 stores 3, 11, 19 and so on. No two
    // write the same id, and together they cover 0 to 99,999.
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            for (int i = w; i < 100000; i += 8) {
                const std::string id = "player" + std::to_string(i);
                // As 7919 shares no factor with 100,000, the scores are all different and out of
                // order (i = 1 gives 7919, i = 13 gives 2947), which leaves the game real sorting
                // to do. Every third player has postData false.
                const std::string record = nlohmann::json{
                    {"userID", id},
                    {"username", "Player " + std::to_string(i)},
                    {"highscore", (i * 7919) % 100000},
                    {"postData", i % 3 != 0}}.dump();
                store->updateChild("ff_highscore", id, [&](const auto&) { return record; });
            }
        });
    // All writers must be done before the store is moved into the server below, since they use it
    // by reference.
    for (auto& t : writers) t.join();
    cloud::ServerOptions serverOptions;
    serverOptions.dataDir = folder + "/cloud";
    // Hands over the store already filled. The move empties the local pointer, so this can supply
    // a store only once.
    serverOptions.openStore = [&](std::string&) { return std::move(store); };
    auto server = cloud::Server::start(serverOptions, error);
    if (!server) {
        state.SkipWithError(error.c_str());
        return;
    }
    app::Options options;
    options.headless = true;
    options.dataDir = folder + "/game";
    options.cloudUrl = server->url();
    // Declared after the server, so the game shuts down before the cloud it talks to.
    app::Runtime runtime(options);
    runtime.engine.loadSceneNow(1);
    runtime.engine.frame(kFrame);
    game::GameManager& gm = *game::GameManager::instance;
    gm.allowToConnect = gm.agreementAccepted = true;
    if (auto* fb = game::FBManager::instance.get()) fb->Connect();
    for (int i = 0; i < 300 && !gm.connected; ++i) {
        runtime.beforeFrame();
        runtime.engine.frame(kFrame);
    }
    if (!gm.connected) {
        // Prints the game's log, so that a failed sign-in shows its cause.
        for (const auto& line : eng::Log::drain())
            std::fprintf(stderr, "%s\n", line.message.c_str());
        state.SkipWithError("the sign-in did not complete");
        return;
    }
    game::DBManager& db = *game::DBManager::instance;
    double longest = 0, slowest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        db.RetriveFFScores();
        // The answer is taken in by running frames, so the loop keeps running them, unpaced and
        // without drawing, until the list is ready.
        while (!db.isLoaded) {
            const auto begin = Clock::now();
            runtime.beforeFrame();
            runtime.engine.frame(kFrame);
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        }
        // Keeps the worst of the three reads, not their mean, to hold against the 300 ms budget.
        slowest = std::max(slowest,
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Empties the log between reads, outside the measured time.
        state.PauseTiming();
        eng::Log::drain();
        state.ResumeTiming();
    }
    // Shows how many players the last read brought, so that a fast but short list is noticed.
    state.counters["entries"] = double(db.sortedList().size());
    state.counters["slowest_ms"] = slowest;
    state.counters["budget_ms"] = 300;
    state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(LeaderboardFromTheLocalCloud)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
