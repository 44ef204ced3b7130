// The game's frame while uploads hang: an engine whose HTTP system polls the curl client once
// a frame, with PUTs in flight to a server that accepts them and never answers. Each PUT gives
// up after half a second and another takes its place, so the frames measured include connects,
// waiting and timeouts. The longest frame must stay within the 3-ms budget of a frame's own work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/http/curl_http_client.h"
#include "engine/platform/http/http_system.h"
#include "tests/engine/http/loopback_servers.h"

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
    state.counters["budget_ms"] = 3;
    state.counters["uploads_timed_out"] = double(failed);
}
BENCHMARK(FrameWhileUploadsHang)->Arg(1)->Arg(16)->Iterations(2500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
