// The game's whole-node leaderboard read against a plain server of the database protocol: the
// "ff_highscore" node of 1,000,000 players, fetched by the game's database client,
// parsed, logged, built and sorted while the engine runs its frames. The longest frame and the
// growth of the process while the read is under way, beside the answer's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/budget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/http/curl_http_client.h"
#include "engine/platform/http/http_system.h"
#include "game/online/db_manager.h"
#include "services/rest_database_client.h"
#include "tests/support/loopback_servers.h"

namespace {

using Clock = std::chrono::steady_clock;

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Records in the game's own shape: 22-character ids, a name, scores with ties.
std::string node(int players) {
    std::string body = "{";
    char record[200];
    for (int i = 0; i < players; ++i) {
        std::snprintf(record, sizeof record,
                      R"(%s"u%021d":{"userID":"u%021d","username":"Player %d","highscore":%d,)"
                      R"("postData":%s})",
                      i ? "," : "", i, i, i % 1000, (i * 7919) % 100000, i % 3 ? "true" : "false");
        body += record;
    }
    return body + "}";
}

void WholeBoardRead(benchmark::State& state) {
    const int players = int(state.range(0));
    std::string body = node(players);
    eng::testing::HttpServer server;
    server.routes.Get("/ff_highscore.json", [&](const httplib::Request&, httplib::Response& res) {
        // sent from the benchmark's own copy: the server adds nothing to the process's growth
        res.set_content_provider(body.size(), "application/json",
                                 [&body](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(body.data() + offset,
                                                       std::min(length, body.size() - offset));
                                 });
    });
    server.start();
    eng::CurlHttpClient http;
    eng::HttpSystem system(http);
    eng::Engine engine;
    engine.addSystem(&system);
    svc::RestDatabaseClient db(http);
    db.setRoot(server.url());
    engine.registry().add(
        0, "board", [](eng::Scene& s) { s.create("DBManager")->addComponent<game::DBManager>(); });
    engine.loadSceneNow(0);
    game::DBManager& manager = *game::DBManager::instance;
    manager.reference = &db;

    double longest = 0, longestCpu = 0, growth = 0, slowest = 0;
    for (auto _ : state) {
        const long before = residentBytes();
        const auto start = Clock::now();
        manager.RetriveFFScores();
        while (!manager.isLoaded) {
            const auto begin = Clock::now();
            const double cpuBegin = budget::threadCpuMs();
            engine.frame(1.0 / 30);
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            longestCpu = std::max(longestCpu, budget::threadCpuMs() - cpuBegin);
            growth = std::max(growth, double(residentBytes() - before));
            eng::Log::drain();            // as the driver would: the lines do not pile up here
            http.waitForActivity(0.002);  // the rest of a frame
        }
        slowest = std::max(slowest,
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (manager.sortedList().size() != size_t(players)) state.SkipWithError("the read failed");
    }
    state.counters["answer_mb"] = double(body.size()) / 1e6;
    state.counters["growth_mb"] = growth / 1e6;
    state.counters["growth_per_answer"] = growth / double(body.size());
    state.counters["budget_growth_per_answer"] = 3;
    state.counters["tap_to_list_ms"] = slowest;
    state.counters["longest_frame_ms"] = longest;
    state.counters["longest_frame_cpu_ms"] = longestCpu;
    // held to the frame's own time: on a busy machine the wall clock counts other programs too
    state.counters["budget_longest_frame_cpu_ms"] = 5;
}
BENCHMARK(WholeBoardRead)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
