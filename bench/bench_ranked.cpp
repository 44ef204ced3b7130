// The games service's ranked board: p99 of one read (the top 20 and a random player's own rank,
// with the bearer token checked and the answer written) at the server, the memory of the
// board's index, and the game's side: the whole game signed in on the cloud over HTTP, from the
// tap on the leaderboard to its rows built, and the longest frame while it waits. Players are
// seeded straight into the SQLite store. 100,000 players by default;
// YUMBLER_BENCH_TEN_MILLION=1 adds 10,000,000 (minutes to seed) and the ratio of the two reads.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "app/runtime.h"
#include "bench/budget.h"
#include "cloud/jwt.h"
#include "cloud/leaderboard.h"
#include "cloud/router.h"
#include "cloud/server.h"
#include "engine/core/log.h"
#include "game/core/game_manager.h"
#include "game/online/db_manager.h"
#include "game/online/fb_manager.h"

namespace {

using Steady = std::chrono::steady_clock;

const std::string kKey = "the benchmark's signing key, thirty-two bytes or more";

std::string uidOf(std::int64_t n) {
    char id[32];
    std::snprintf(id, sizeof id, "u%021lld", static_cast<long long>(n));
    return id;
}

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Writes `players` ranked entries straight into the store's file, in one transaction: scores
// from 0 to 99,999 (ties everywhere), names of the leaderboard's length, nine in ten listed.
// Answers some of the ids, for the readers who ask for their own rank.
std::vector<std::string> seed(const std::string& file, std::int64_t players) {
    std::vector<std::string> sample;
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO ranked(user_id, name, score, listed, seq, reached) "
                       "VALUES(?1,?2,?3,?4,?5,?5)",
                       -1, &insert, nullptr);
    std::mt19937 random(7);
    for (std::int64_t n = 1; n <= players; ++n) {
        const std::string uid = uidOf(std::int64_t(random()) * 100 + n % 100);
        const std::string name = "Player " + uid.substr(15);
        sqlite3_bind_text(insert, 1, uid.data(), int(uid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, std::int64_t(random() % 100000));
        sqlite3_bind_int(insert, 4, random() % 10 != 0);
        sqlite3_bind_int64(insert, 5, n);
        sqlite3_step(insert);  // a repeated id is skipped: one player fewer
        if (n % 997 == 0) sample.push_back(uid);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return sample;
}

struct Figures {
    double p99Ms = 0;
    double p50Ms = 0;
    double indexMb = 0;
    double loadS = 0;
    double residentMb = 0;
    // the game's side
    double tapToRowsMs = 0;  // the slowest tap
    double firstTapMs = 0;
    double medianTapMs = 0;
    double longestFrameMs = 0;
    double longestFrameCpuMs = 0;
    std::size_t rows = 0;
};

constexpr double kFrame = 1.0 / 30;
constexpr int kTaps = 20;

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Waits for `served` to be true: the board loads on a thread of its own (most of a minute at
// ten million entries), and reads meanwhile are refused.
template <class Read>
void whenLoaded(Read served) {
    for (const Steady::time_point end = Steady::now() + std::chrono::minutes(10);
         Steady::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(200))) {
        try {
            if (served()) return;
        } catch (const cloud::StoreUnavailable&) {
        }
    }
    throw std::runtime_error("the board never loaded");
}

// The whole game, signed in on a cloud over the seeded store, with an entry of its own far
// down the board: the leaderboard tapped again and again, frames run until its rows are built.
void measureGame(const std::filesystem::path& folder, const std::string& file, Figures& f) {
    std::string error;
    std::unique_ptr<cloud::Store> store = cloud::openSqliteStore({.file = file}, error);
    if (!store) throw std::runtime_error(error);
    cloud::Store& ranked = *store;
    cloud::ServerOptions options;
    options.dataDir = folder.string();
    options.openStore = [&store](std::string&) { return std::move(store); };
    const std::unique_ptr<cloud::Server> server = cloud::Server::start(options, error);
    if (!server) throw std::runtime_error(error);
    httplib::Client client("127.0.0.1", server->port());
    whenLoaded([&] {  // players tap once the server has loaded its board
        const auto answer = client.Get("/games/v1/leaderboard?offset=0&limit=1");
        return answer && answer->status == 200;
    });

    app::Options o;
    o.headless = true;
    o.dataDir = (folder / "game").string();
    o.cloudUrl = server->url();
    app::Runtime runtime(o);
    runtime.engine.loadSceneNow(1);
    runtime.engine.frame(kFrame);
    game::GameManager& gm = *game::GameManager::instance;
    gm.allowToConnect = gm.agreementAccepted = gm.itemsLoaded = gm.ffScoresLoaded = true;
    game::FBManager::instance->Connect();
    for (int i = 0; i < 300 && !gm.connected; ++i) {
        runtime.beforeFrame();
        runtime.engine.frame(kFrame);
    }
    if (!gm.connected) throw std::runtime_error("the sign-in did not complete");
    ranked.rankScore({game::FBManager::instance->userID, "Me", 31337, true}, 0);

    game::DBManager& db = *game::DBManager::instance;
    std::vector<double> taps;
    for (int tap = 0; tap < kTaps; ++tap) {
        const Steady::time_point start = Steady::now();
        bool tapped = false;
        while (!tapped || !db.isLoaded) {
            const Steady::time_point begin = Steady::now();
            const double cpuBegin = budget::threadCpuMs();
            if (!tapped) db.RetriveFFScores();  // the screen asks for the board as it opens
            tapped = true;
            runtime.engine.frame(kFrame);
            f.longestFrameMs = std::max(f.longestFrameMs, msSince(begin));
            f.longestFrameCpuMs = std::max(f.longestFrameCpuMs, budget::threadCpuMs() - cpuBegin);
            eng::Log::drain();
            runtime.beforeFrame();  // the rest of the frame, woken by an answer
        }
        taps.push_back(msSince(start));
        f.rows = db.sortedList().size();
    }
    f.firstTapMs = taps.front();
    std::sort(taps.begin(), taps.end());
    f.tapToRowsMs = taps.back();
    f.medianTapMs = taps[taps.size() / 2];
}

// 2000 reads through the router, a quarter of them pages far down the board, each for a
// random player's own rank.
void serverReads(cloud::Store& store, std::int64_t players, const std::vector<std::string>& sample,
                 Figures& f) {
    cloud::Router router(store, kKey, [] { return cloud::systemSeconds(); });
    const std::string bearer =
        "Bearer " + cloud::signIdToken(kKey, uidOf(1), cloud::systemSeconds());
    const cloud::Request first{"GET", "/games/v1/leaderboard", "offset=0&limit=20", "", bearer};

    whenLoaded([&] { return router.handle(first).status == 200; });

    std::mt19937 random(11);
    std::vector<double> ms;
    for (int i = 0; i < 2000; ++i) {
        const std::string me =
            "Bearer " +
            cloud::signIdToken(kKey, sample[random() % sample.size()], cloud::systemSeconds());
        const std::string query =
            "offset=" + std::to_string(i % 4 == 0 ? random() % std::uint32_t(players) : 0) +
            "&limit=20";
        const cloud::Request r{"GET", "/games/v1/leaderboard", query, "", me};
        const Steady::time_point start = Steady::now();
        const cloud::Answer answer = router.handle(r);
        ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        if (answer.status != 200) throw std::runtime_error("a read failed: " + answer.body);
    }
    std::sort(ms.begin(), ms.end());
    f.p99Ms = ms[ms.size() * 99 / 100];
    f.p50Ms = ms[ms.size() / 2];
}

Figures measure(std::int64_t players) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-ranked-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "cloud.db").string();
    std::string error;
    std::unique_ptr<cloud::Store> store = cloud::openSqliteStore({.file = file}, error);
    if (!store) throw std::runtime_error(error);
    const std::vector<std::string> sample = seed(file, players);
    Figures f;
    {
        // the index alone: what it holds by its own count, and what the process grew by
        const long before = residentBytes();
        const Steady::time_point loadStart = Steady::now();
        cloud::Leaderboard board(*store, cloud::systemSeconds);
        whenLoaded([&] { return board.loaded(); });
        f.loadS = std::chrono::duration<double>(Steady::now() - loadStart).count();
        f.indexMb = double(board.memoryBytes()) / 1e6;
        f.residentMb = double(residentBytes() - before) / 1e6;
    }
    serverReads(*store, players, sample, f);
    store.reset();
    measureGame(folder, file, f);
    std::filesystem::remove_all(folder);
    return f;
}

double small = 0;

void report(benchmark::State& state, std::int64_t players, bool ratio) {
    Figures f;
    for (auto _ : state) {
        f = measure(players);
        state.SetIterationTime(f.p99Ms / 1e3);
    }
    state.counters["p99_ms"] = f.p99Ms;
    state.counters["p50_ms"] = f.p50Ms;
    state.counters["budget_p99_ms"] = 10;
    state.counters["index_mb"] = f.indexMb;
    state.counters["budget_index_mb"] = 500;
    state.counters["load_s"] = f.loadS;
    state.counters["resident_mb"] = f.residentMb;
    state.counters["tap_to_rows_ms"] = f.tapToRowsMs;
    state.counters["first_tap_ms"] = f.firstTapMs;
    state.counters["median_tap_ms"] = f.medianTapMs;
    state.counters["budget_tap_to_rows_ms"] = 100;
    state.counters["longest_frame_ms"] = f.longestFrameMs;
    state.counters["longest_frame_cpu_ms"] = f.longestFrameCpuMs;
    // held to the frame's own time: on a busy machine the wall clock counts other programs too
    state.counters["budget_longest_frame_cpu_ms"] = 5;
    if (f.rows != 21) state.SkipWithError("the board did not show twenty rows and the own one");
    if (!ratio) {
        small = f.p99Ms;
        return;
    }
    state.counters["ratio_to_100k"] = small > 0 ? f.p99Ms / small : 0;
    state.counters["budget_ratio_to_100k"] = 3;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("RankedRead100k",
                                 [](benchmark::State& s) { report(s, 100000, false); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    const char* ten = std::getenv("YUMBLER_BENCH_TEN_MILLION");
    if (ten && std::string(ten) == "1") {
        const char* count = std::getenv("YUMBLER_BENCH_RANKED_PLAYERS");  // another size to try
        const std::int64_t players = count ? std::atoll(count) : 10000000;
        benchmark::RegisterBenchmark("RankedRead10M",
                                     [players](benchmark::State& s) { report(s, players, true); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseManualTime();
    }
    return budget::runAll(argc, argv);
}
