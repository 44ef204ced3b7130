// The local cloud on loopback: a read of the whole leaderboard node with 100,000 players
// (server answer plus the client's JSON parse, and read into sorted entries), PUT latency with 1
// and with 200 clients, and acknowledged PUTs a second with 50 clients. YUMBLER_BENCH_MILLION=1
// adds the read of 1,000,000 players (slow to set up).
#include <benchmark/benchmark.h>

#include <httplib.h>
#include "bench/budget.h"
#include "wire/score_board.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "cloud/jwt.h"
#include "cloud/server.h"
#include "cloud/store.h"

namespace {

using nlohmann::json;
using Steady = std::chrono::steady_clock;

const std::string kKey = "the benchmark's signing key, thirty-two bytes or more";
// Acknowledged PUTs a second against the store's own writes a second in the same run: 0.026
// and 0.033 measured while other builds loaded the machine; the budget is 0.8 of the lower.
constexpr double kPutsToStoreWrites = 0.02;

// User ids as long as the cloud's own (22 characters), names as long as the leaderboard's.
std::string uidOf(int n) {
    // One letter and 21 zero-padded digits make the 22 characters, and the buffer leaves room for
    // the closing zero.
    char id[32];
    std::snprintf(id, sizeof id, "u%021d", n);
    return id;
}

// The name takes the last seven digits of the id, so player 42 becomes "Player 0000042" and names
// stay distinct even with a million players.
std::string scoreBody(const std::string& uid, int highscore) {
    return json{{"userID", uid},
                {"username", "Player " + uid.substr(15)},
                {"highscore", highscore},
                {"postData", true}}
        .dump();
}

// `node` may itself hold a slash, as in "ff_highscore/" plus an id. Each call signs a new token,
// so the timed loops build their target beforehand.
std::string path(const std::string& node, const std::string& uid) {
    return "/" + node + ".json?auth=" + cloud::signIdToken(kKey, uid, cloud::systemSeconds());
}

httplib::Client client(int port) {
    httplib::Client http("127.0.0.1", port);
    // Keeping the connection open lets repeated requests share one connection set-up, and turning
    // off Nagle's algorithm keeps small requests from waiting for earlier ones to be acknowledged.
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    http.set_read_timeout(60);
    return http;
}

// A server in a scratch folder holding `players` score records, written through its own PUTs.
class Cloud {
  public:
    explicit Cloud(int players) {
        std::filesystem::create_directories(folder_);
        // The key and the folder have to be in place before the server starts, since it is given
        // their paths.
        std::ofstream(folder_ / "secret") << kKey;
        std::filesystem::permissions(folder_ / "secret", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write);
        cloud::ServerOptions options;
        options.limits = cloud::RateLimits::none();  // the server's capacity, not its limits
        options.dataDir = (folder_ / "data").string();
        options.secretFile = (folder_ / "secret").string();
        // Above the 200 connections that the writers below, and later the largest PUT run, hold
        // open at once.
        options.threads = 256;
        std::string error;
        server_ = cloud::Server::start(options, error);
        if (!server_) throw std::runtime_error(error);
        constexpr int kWriters = 200;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([this, w, players] {
                httplib::Client http = client(port());
                // Writers stride through the ids: writer 3 stores 3, 203, 403 and so on, so each
                // id is written once and no two threads share a record.
                for (int n = w; n < players; n += kWriters) {
                    const std::string uid = uidOf(n);
                    http.Put(path("ff_highscore/" + uid, uid), scoreBody(uid, n % 100000),
                             "application/json");
                }
            });
        }
        // The constructor returns only when all writers are done, so a benchmark never reads a
        // board that is still being filled.
        for (std::thread& t : writers) t.join();
    }
    ~Cloud() {
        // The server has to stop before its data folder is removed; left to the member's own
        // destruction, it would stop only after this body.
        server_.reset();
        std::filesystem::remove_all(folder_);
    }
    int port() const { return server_->port(); }

  private:
    std::filesystem::path folder_ = std::filesystem::temp_directory_path() /
                                    ("yumbler-bench-cloud-" + std::to_string(getpid()));
    std::unique_ptr<cloud::Server> server_;
};

// Built on the first call and kept until the program exits, so the benchmarks that use it share
// one filling. The PUT runs write ids 0 to 199 at most, which are already among the 100,000, so
// they replace records and the count checked by the read stays the same.
Cloud& cloudOf100k() {
    static Cloud cloud(100000);
    return cloud;
}

// Times the server's answer and the game's read of it (the database client's records of the
// four fields of every score record); freeing them is shown beside, outside the timed figure.
void readLeaderboard(benchmark::State& state, Cloud& cloud, int players) {
    httplib::Client http = client(cloud.port());
    const std::string target = path("ff_highscore", "reader");
    size_t bytes = 0;
    double answerMs = 0, parseMs = 0, freeMs = 0;
    for (auto _ : state) {
        const auto begin = Steady::now();
        const auto r = http.Get(target);
        const auto answered = Steady::now();
        auto scores = wire::parseScoreBoard(r->body);
        const auto parsed = Steady::now();
        // An unreadable answer and a wrong record count both end the benchmark with an error, so a
        // fast but incomplete answer cannot pass as a good figure.
        if (!scores || scores->children.size() != size_t(players))
            state.SkipWithError("records missing");
        // Freed here explicitly, after `parsed` was taken, so the cost lands in free_ms and not in
        // the iteration's time.
        scores.reset();
        freeMs += std::chrono::duration<double, std::milli>(Steady::now() - parsed).count();
        answerMs += std::chrono::duration<double, std::milli>(answered - begin).count();
        parseMs += std::chrono::duration<double, std::milli>(parsed - answered).count();
        // The reported time runs from sending the request to the end of the parse, that is
        // answer_ms plus parse_ms.
        state.SetIterationTime(std::chrono::duration<double>(parsed - begin).count());
        bytes = r->body.size();
    }
    // The sums over all iterations are divided by this to give means, while answer_MB is the size
    // of the last answer.
    const double n = double(state.iterations());
    state.counters["records"] = players;
    state.counters["answer_MB"] = double(bytes) / 1e6;
    state.counters["answer_ms"] = answerMs / n;
    state.counters["parse_ms"] = parseMs / n;
    state.counters["free_ms"] = freeMs / n;
}

void GetFfHighscore100k(benchmark::State& state) {
    readLeaderboard(state, cloudOf100k(), 100000);
    state.counters["budget_ms"] = 300;
}
// UseManualTime makes the library report what SetIterationTime was given; without it the freeing
// would count as well.
BENCHMARK(GetFfHighscore100k)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void GetFfHighscore1M(benchmark::State& state) {
    // Filled before the timing loop begins, so the set-up stays out of the figure.
    Cloud cloud(1000000);
    readLeaderboard(state, cloud, 1000000);
    state.counters["budget_ms"] = 3000;  // ours: ten times the 100,000 budget, growing linearly
}

// `clients` threads each PUT `each` score records of their own; answers every latency in ms.
std::vector<double> putLatencies(int clients, int each) {
    Cloud& cloud = cloudOf100k();
    // The braces still pick the size constructor, because a number does not convert implicitly to
    // a vector. Each thread appends only to its own slot and the outer vector never grows, so no
    // lock is needed.
    std::vector<std::vector<double>> perClient{size_t(clients)};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client http = client(cloud.port());
            const std::string uid = uidOf(c);
            const std::string target = path("ff_highscore/" + uid, uid);
            for (int k = 0; k < each; ++k) {
                const auto begin = Steady::now();
                const auto r = http.Put(target, scoreBody(uid, k), "application/json");
                // A failed PUT leaves no latency, so callers find failures by comparing the
                // result's size with clients * each.
                if (!r || r->status != 200) continue;  // counted as missing below
                perClient[size_t(c)].push_back(
                    std::chrono::duration<double, std::milli>(Steady::now() - begin).count());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    std::vector<double> all;
    for (const auto& v : perClient) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    return all;
}

// Needs ascending input. With 500 values and p = 0.5 the index is 250; the min keeps p = 1 on the
// last element, and an empty list gives 0.
double percentile(const std::vector<double>& sorted, double p) {
    return sorted.empty() ? 0
                          : sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

void putLatency(benchmark::State& state, int clients, int each, double budgetP99) {
    std::vector<double> all;
    // Each iteration replaces `all`, so the check and the percentiles describe the last one.
    for (auto _ : state) all = putLatencies(clients, each);
    if (all.size() != size_t(clients * each)) state.SkipWithError("PUTs failed");
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
    state.counters["budget_p99_ms"] = budgetP99;
}

void PutScoreOneClient(benchmark::State& state) {
    putLatency(state, 1, 500, 20);
}
BENCHMARK(PutScoreOneClient)->Unit(benchmark::kMillisecond)->Iterations(1);

void PutScore200Clients(benchmark::State& state) {
    // 200 clients with 50 PUTs each give 10,000 latencies, so about a hundred lie above the p99.
    putLatency(state, 200, 50, 100);
}
BENCHMARK(PutScore200Clients)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same writes as the PUTs, `clients` threads each writing `each` records of their own,
// straight to a SQLite store of the same durability: what this machine's disk allows, without
// HTTP, the rules or the tree around it. Answers the writes a second.
double storeWritesPerSecond(int clients, int each) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string error;
    double perSecond = 0;
    {
        std::unique_ptr<cloud::Store> store =
            cloud::openSqliteStore({.file = (folder / "cloud.db").string()}, error);
        if (!store) throw std::runtime_error(error);
        const auto begin = Steady::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                const std::string uid = uidOf(c);
                for (int k = 0; k < each; ++k) {
                    const std::string record = scoreBody(uid, k);
                    store->updateChild("ff_highscore", uid, [&](const auto&) { return record; });
                }
            });
        }
        for (std::thread& t : threads) t.join();
        perSecond = clients * each / std::chrono::duration<double>(Steady::now() - begin).count();
    }
    std::filesystem::remove_all(folder);
    return perSecond;
}

// Held to the store's own rate in the same run, which the machine sets: the PUT path costs a
// share of it, and a regression of a fifth of that share fails.
void AcknowledgedPutsPerSecond50Clients(benchmark::State& state) {
    constexpr int kClients = 50, kEach = 200;
    double seconds = 0;
    size_t acknowledged = 0;
    double store = 0;
    for (auto _ : state) {
        store = storeWritesPerSecond(kClients, kEach);
        const auto begin = Steady::now();
        acknowledged = putLatencies(kClients, kEach).size();
        seconds = std::chrono::duration<double>(Steady::now() - begin).count();
    }
    if (acknowledged != size_t(kClients * kEach)) state.SkipWithError("PUTs failed");
    state.counters["puts_per_s"] = double(acknowledged) / seconds;
    state.counters["store_writes_per_s"] = store;
    state.counters["puts_to_store_writes"] = double(acknowledged) / seconds / store;
    state.counters["budget_min_puts_to_store_writes"] = kPutsToStoreWrites;
}
BENCHMARK(AcknowledgedPutsPerSecond50Clients)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const char* million = std::getenv("YUMBLER_BENCH_MILLION");
    // Only the exact value "1" adds the benchmark, and it has to be registered before runAll.
    if (million && std::string(million) == "1") {
        benchmark::RegisterBenchmark("GetFfHighscore1M", GetFfHighscore1M)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseManualTime();
    }
    return budget::runAll(argc, argv);
}
