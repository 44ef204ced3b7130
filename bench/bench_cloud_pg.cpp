// The cloud on PostgreSQL: acknowledged score uploads a second from 50 clients on one SQLite
// server, one PostgreSQL server and three PostgreSQL servers sharing the database; and the read
// of the whole leaderboard of 100,000 and 1,000,000 players, server answer plus client parse.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include "bench/budget.h"
#include "wire/score_board.h"

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "cloud/postgres/pg_pool.h"
#include "cloud/server.h"
#include "tests/cloud_pg/cluster.h"
#include "tests/cloud_pg/player.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 50;
constexpr int kPutsEach = 100;
constexpr int kRounds = 5;
constexpr double kPutBudget = 2000;  // acknowledged PUTs a second, the single server's budget

double putsOneServer = 0, putsThreeServers = 0;

// kClients players spread over the servers, each uploading kPutsEach scores in turn a round.
class Uploaders {
  public:
    explicit Uploaders(std::vector<std::string> urls)
        : urls_(std::move(urls)), players_(kClients) {}

    bool signIn() {
        for (int i = 0; i < kClients; ++i) {
            players_[i] = pgtest::makePlayer(i);
            if (!players_[i].signIn(url(i))) return false;
        }
        return true;
    }
    // One round, each client on a kept-alive connection of its own, as the game's client
    // keeps one; false when any PUT was refused.
    bool round() {
        std::atomic<int> refused = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i)
            threads.emplace_back([&, i] {
                const pgtest::Player& p = players_[i];
                httplib::Client http(url(i));
                http.set_keep_alive(true);
                http.set_tcp_nodelay(true);
                const std::string target = "/ff_highscore/" + p.uid + ".json?auth=" + p.token;
                for (int k = 1; k <= kPutsEach; ++k) {
                    auto r = http.Put(target, p.record(++score_[i]).dump(), "application/json");
                    if (!r || r->status != 200) ++refused;
                }
            });
        for (auto& t : threads) t.join();
        return refused == 0;
    }

  private:
    const std::string& url(int i) const { return urls_[i % urls_.size()]; }
    std::vector<std::string> urls_;
    std::vector<pgtest::Player> players_;
    std::array<int, kClients> score_{};
};

// Acknowledged PUTs a second over the benchmark's rounds, 0 when any was refused.
double putsPerSecond(benchmark::State& state, const std::vector<std::string>& urls) {
    Uploaders uploaders(urls);
    if (!uploaders.signIn()) return 0;
    auto start = Clock::now();
    bool allAcknowledged = true;
    for (auto _ : state) allAcknowledged = uploaders.round() && allAcknowledged;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return allAcknowledged ? double(state.iterations()) * kClients * kPutsEach / seconds : 0;
}

void report(benchmark::State& state, double puts) {
    if (puts == 0) state.SkipWithError("a PUT was refused or a server did not start");
    state.counters["puts_per_s"] = puts;
    state.counters["budget_min_puts_per_s"] = kPutBudget;
}

void PutsWith50Clients_1Server_SQLite(benchmark::State& state) {
    std::string dir = std::filesystem::temp_directory_path() / "yumbler-bench-sqlite";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    cloud::ServerOptions options;
    options.dataDir = dir;
    options.threads = 256;                       // as yumbler-cloud serves
    options.limits = cloud::RateLimits::none();  // the server's capacity, not its limits
    std::string error;
    auto server = cloud::Server::start(options, error);
    if (!server) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::string url = server->url();
    url.pop_back();  // no trailing '/': the paths bring their own
    report(state, putsPerSecond(state, {url}));
    server.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(PutsWith50Clients_1Server_SQLite)
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void putsOnPostgres(benchmark::State& state, int servers, double& into) {
    // the servers' capacity, not their limits
    pgtest::Cluster cluster(servers, "--limit-write off --limit-write-account off");
    if (!cluster.started()) {
        state.SkipWithError(cluster.missing() ? "PostgreSQL is not installed"
                                              : cluster.error().c_str());
        return;
    }
    into = putsPerSecond(state, cluster.urls());
    report(state, into);
}

void PutsWith50Clients_1Server_PostgreSQL(benchmark::State& state) {
    putsOnPostgres(state, 1, putsOneServer);
}
BENCHMARK(PutsWith50Clients_1Server_PostgreSQL)
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PutsWith50Clients_3Servers_PostgreSQL(benchmark::State& state) {
    putsOnPostgres(state, 3, putsThreeServers);
    state.counters["ratio_3_over_1"] = putsOneServer > 0 ? putsThreeServers / putsOneServer : 0;
}
BENCHMARK(PutsWith50Clients_3Servers_PostgreSQL)
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Fills the leaderboard straight in the database, as the store keeps it: one row a player.
void seedLeaderboard(const std::string& conninfo, int players) {
    cloud::pg::Pool pool(conninfo, 1);
    pool.transaction([&](cloud::pg::Connection& c) {
        // a million rows in one statement is seeding, not a request: no request's deadline
        c.exec("SET LOCAL statement_timeout = 0");
        c.exec(R"sql(
            INSERT INTO tree (top, key, json)
            SELECT 'ff_highscore', 'seeded' || g,
                   '{"highscore":' || (g::bigint * 7919 % 100000) || ',"postData":true,"userID":"seeded' ||
                   g || '","username":"Player number ' || g || '"}'
            FROM generate_series(1, $1::integer) g)sql",
               {players});
    });
    // The planner's figures, as the database's own autovacuum would soon have them.
    pool.run([](cloud::pg::Connection& c) { c.exec("ANALYZE tree"); });
}

void LeaderboardGet_PostgreSQL(benchmark::State& state) {
    const int players = int(state.range(0));
    pgtest::Cluster cluster(1);
    if (!cluster.started()) {
        state.SkipWithError(cluster.missing() ? "PostgreSQL is not installed"
                                              : cluster.error().c_str());
        return;
    }
    pgtest::Player reader = pgtest::makePlayer(0);
    if (!reader.signIn(cluster.urls()[0])) {
        state.SkipWithError("sign-in failed");
        return;
    }
    try {
        seedLeaderboard(cluster.store(), players);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // The server's answer and the game's read of it (the database client's records of the four
    // fields of every score record) are timed; freeing them is not.
    httplib::Client http(cluster.urls()[0]);
    http.set_keep_alive(true);
    http.set_read_timeout(60);
    const std::string target = "/ff_highscore.json?auth=" + reader.token;
    size_t read = 0;
    double answerMs = 0, parseMs = 0;
    for (auto _ : state) {
        auto begin = Clock::now();
        auto r = http.Get(target);
        auto answered = Clock::now();
        auto board = wire::parseScoreBoard(r ? r->body : "null");
        auto parsed = Clock::now();
        read = board ? board->children.size() : 0;
        board.reset();
        answerMs += std::chrono::duration<double, std::milli>(answered - begin).count();
        parseMs += std::chrono::duration<double, std::milli>(parsed - answered).count();
        state.SetIterationTime(std::chrono::duration<double>(parsed - begin).count());
    }
    state.counters["answer_ms"] = answerMs / double(state.iterations());
    state.counters["parse_ms"] = parseMs / double(state.iterations());
    if (read != size_t(players)) state.SkipWithError("the leaderboard came back incomplete");
    // 100,000 players within 300 ms; a million may take ten times as long, no more.
    state.counters["budget_ms"] = 300.0 * players / 100000;
}
BENCHMARK(LeaderboardGet_PostgreSQL)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

YUMBLER_BENCHMARK_MAIN()
