// The game's frame while uploads hang: an engine whose HTTP system polls the curl client once
// a frame, with PUTs in flight to a server that accepts them and never answers. Each PUT gives
// up after half a second and another takes its place, so the frames measured include connects,
// waiting and timeouts. The longest frame must stay within the 3-ms budget of a frame's own work.
#include <benchmark/benchmark.h>

#include "bench/budget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/http/curl_http_client.h"
#include "engine/platform/http/http_system.h"
#include "services/rest_database_client.h"
#include "tests/support/loopback_servers.h"

namespace {

using Clock = std::chrono::steady_clock;

void FrameWhileUploadsHang(benchmark::State& state) {
    const int hanging = int(state.range(0));
    eng::testing::RawServer silent(eng::testing::RawServer::Behaviour::Silent);
    eng::CurlHttpClient http;
    eng::HttpSystem system(http);
    eng::Engine engine;
    engine.addSystem(&system);

    eng::HttpRequest upload;
    upload.method = "PUT";
    upload.url = silent.url() + "items/u1.json?auth=token";
    upload.body =
        R"({"userID":"u1","coins":10,"yumblerFruits":1,"cruncherFruits":0,"luckyAmulets":2})";
    upload.timeoutSeconds = 0.5;
    long long failed = 0;

    std::vector<double> frames;
    frames.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        while (http.inFlight() < size_t(hanging)) {
            http.send(upload, [&](const eng::HttpResponse& r) { failed += !r.succeeded(); });
        }
        const auto begin = Clock::now();
        engine.frame(1.0 / 30);
        frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the rest of a frame
    }
    std::sort(frames.begin(), frames.end());
    state.counters["longest_frame_ms"] = frames.back();
    state.counters["p99_frame_ms"] = frames[frames.size() * 99 / 100];
    state.counters["budget_longest_frame_ms"] = 3;
    state.counters["uploads_timed_out"] = double(failed);
}
BENCHMARK(FrameWhileUploadsHang)->Arg(1)->Arg(16)->Iterations(2500)->Unit(benchmark::kMicrosecond);

// The leaderboard read: "ff_highscore" with 100,000 (and, to see how it grows, 1,000,000)
// players, served whole, read by the game's database client in a frame loop. The body is parsed
// away from the frames; the whole read (answer plus parse) of 100,000 has a budget of 300 ms.
double msSince(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

std::string leaderboard(int players) {
    std::string body = "{";
    char record[160];
    for (int i = 0; i < players; ++i) {
        std::snprintf(record, sizeof record,
                      R"(%s"user%d":{"userID":"user%d","username":"Player %d","highscore":%d,)"
                      R"("postData":%s})",
                      i ? "," : "", i, i, i, (i * 7919) % 100000, i % 3 ? "true" : "false");
        body += record;
    }
    return body + "}";
}

void LeaderboardRead(benchmark::State& state) {
    const int players = int(state.range(0));
    const std::string body = leaderboard(players);
    eng::testing::HttpServer server;
    server.routes.Get("/ff_highscore.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/json");
    });
    server.start();
    eng::CurlHttpClient http;
    eng::HttpSystem system(http);
    eng::Engine engine;
    engine.addSystem(&system);
    svc::RestDatabaseClient db(http);
    db.setRoot(server.url());

    double longestFrame = 0, longestCpu = 0, slowest = 0;
    for (auto _ : state) {
        size_t read = 0;
        const auto start = Clock::now();
        db.readScoresOnce({"ff_highscore"}, "token", [&](const svc::Result<std::shared_ptr<wire::ScoreBoard>>& r) {
            read = r.completed() ? r.value->children.size() : 1;
        });
        while (read == 0) {
            http.waitForActivity(0.001);  // the rest of a frame
            const auto begin = Clock::now();
            const double cpuBegin = budget::threadCpuMs();
            engine.frame(1.0 / 30);
            longestFrame = std::max(longestFrame, msSince(begin));
            longestCpu = std::max(longestCpu, budget::threadCpuMs() - cpuBegin);
        }
        slowest = std::max(slowest, msSince(start));
        if (read != size_t(players)) state.SkipWithError("the read failed");
    }
    state.counters["body_mb"] = double(body.size()) / 1e6;
    state.counters["slowest_read_ms"] = slowest;
    if (players == 100000) state.counters["budget_ms"] = 300;
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["longest_frame_cpu_ms"] = longestCpu;
    state.counters["budget_longest_frame_cpu_ms"] = 3;
}
BENCHMARK(LeaderboardRead)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(LeaderboardRead)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
