// The games service's ranked boards: p99 of one read (the top 20 and a random player's own
// rank, with the bearer token checked and the answer written) through the router on one thread,
// and through HTTP with four readers beside twenty rankings a second (the server's own time,
// the client's round trip, each ranking's commit); the time from a server's start to its first
// ranked answer, and what it answered meanwhile; the memory of the index with all three boards
// full; the longest read while a day rolls over; and the game's side: the whole game signed in
// on the cloud over HTTP, from the tap on the leaderboard to its rows built, and the longest
// frame while it waits. Players are seeded straight into the SQLite store, on all three boards.
// 100,000 players by default; YUMBLER_BENCH_TEN_MILLION=1 adds 10,000,000 (minutes to seed)
// and the ratio of the two reads. With YUMBLER_BENCH_REDIS_PORT (scripts/ranked-vs-redis starts
// a redis-server for it) the same players go into Redis sorted sets too, and a read's round
// trip there is put beside the cloud's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "app/runtime.h"
#include "bench/budget.h"
#include "bench/resp.h"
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
    // every player played today too, so that the day's and the week's boards are full
    const std::int64_t now = cloud::systemSeconds();
    for (const cloud::Period period : {cloud::Period::Day, cloud::Period::Week}) {
        const std::string copy =
            "INSERT INTO ranked_periods(period, start, user_id, score, reached) SELECT " +
            std::to_string(int(period)) + ", " + std::to_string(cloud::boardAt(period, now).start) +
            ", user_id, score, reached FROM ranked";
        sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // the seeding's log goes into the file now, not into the first ranking measured
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return sample;
}

struct Figures {
    double p99Ms = 0;
    double p50Ms = 0;
    double indexMb = 0;
    double loadS = 0;
    double residentMb = 0;
    double rolloverMs = 0;        // the longest read while a day rolls over
    double beforeRolloverMs = 0;  // the longest in as long a time before
    // through HTTP
    double firstAnswerS = 0;  // from the server's start to its first ranked answer
    double refusedAtStart = 0;
    double serverP50Ms = 0, serverP99Ms = 0;  // with four readers and twenty rankings a second
    double clientP99Ms = 0;
    double commitP99Ms = 0, commitMaxMs = 0;
    double plainWriteP99Ms = 0;  // a write of one small node beside them, the disk's reference
    double soloClientP99Ms = 0;  // one reader alone
    double soloServerP99Ms = 0;
    double redisP99Ms = 0;  // the same read from Redis, alone
    double redisMb = 0;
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

// Waits for `served` to be true: the boards load on a thread of their own (over half a minute
// at ten million entries).
template <class Read>
void whenLoaded(Read served) {
    for (const Steady::time_point end = Steady::now() + std::chrono::minutes(10);
         Steady::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(200))) {
        if (served()) return;
    }
    throw std::runtime_error("the board never loaded");
}

// The whole game, signed in on a cloud over the seeded store, with an entry of its own far
// down the board: the leaderboard tapped again and again, frames run until its rows are built.
void measureGame(const std::filesystem::path& folder, const std::string& file, std::int64_t players,
                 Figures& f) {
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
    // players tap once the server has loaded its boards: until then the store answers, counting
    // entries, and a page far down takes as long as the count
    const std::string deep = "/games/v1/leaderboard?limit=1&offset=" + std::to_string(players / 2);
    for (int quick = 0; quick < 20;) {
        const Steady::time_point start = Steady::now();
        const auto answer = client.Get(deep);
        quick = answer && answer->status == 200 && msSince(start) < 5 ? quick + 1 : 0;
    }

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
    // loaded: a page far down comes from memory, not from counting in the store
    const std::string query = "limit=20&offset=" + std::to_string(players / 2);
    const cloud::Request deep{"GET", "/games/v1/leaderboard", query, "", bearer};
    for (int quick = 0; quick < 20;) {
        const Steady::time_point start = Steady::now();
        quick = router.handle(deep).status == 200 && msSince(start) < 5 ? quick + 1 : 0;
    }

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

double p99(std::vector<double> ms) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() * 99 / 100];
}

// Readers of the current day's board on four threads while the clock passes midnight and the
// first game of the new day is ranked: the longest read from midnight to a second after that
// game (the board of ten million is taken out, and the new day's made), beside the longest in
// the second before midnight, the same machine's reference.
void rollover(cloud::Store& store, Figures& f) {
    const std::int64_t midnight =
        cloud::boardAt(cloud::Period::Day, cloud::systemSeconds()).start + cloud::kDaySeconds;
    std::atomic<std::int64_t> clock = midnight - 1;
    cloud::Leaderboard board(store, [&] { return clock.load(); });
    whenLoaded([&] { return board.loaded(); });
    std::atomic<int> phase = 0;  // 0 warming up, 1 before midnight, 2 after, 3 done
    std::mutex longest;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            double mine[3] = {};
            for (int now = phase; now < 3; now = phase) {
                const Steady::time_point start = Steady::now();
                board.read(cloud::boardAt(cloud::Period::Day, clock), 0, 20, uidOf(1));
                mine[now] = std::max(mine[now], msSince(start));
            }
            std::lock_guard lock(longest);
            f.beforeRolloverMs = std::max(f.beforeRolloverMs, mine[1]);
            f.rolloverMs = std::max(f.rolloverMs, mine[2]);
        });
    }
    // the loading thread makes the next day's board within a second or so of the load
    std::this_thread::sleep_for(std::chrono::seconds(2));
    phase = 1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    phase = 2;
    clock = midnight;
    store.rankScore({uidOf(2), "New day", 5, true, midnight}, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    phase = 3;
    for (auto& t : readers) t.join();
}

// The reads of one client: the top 20 or, a quarter of the time, a random page, each for a
// sampled player's own rank.
struct Reader {
    httplib::Client client;
    std::mt19937 random;
    Reader(int port, unsigned seed) : client("127.0.0.1", port), random(seed) {}
    // The round trip's milliseconds, and the answer's status (0: none).
    std::pair<double, int> read(std::int64_t players, const std::vector<std::string>& sample) {
        const std::string offset =
            std::to_string(random() % 4 == 0 ? random() % std::uint32_t(players) : 0);
        const httplib::Headers bearer = {
            {"Authorization", "Bearer " + cloud::signIdToken(kKey, sample[random() % sample.size()],
                                                             cloud::systemSeconds())}};
        const Steady::time_point start = Steady::now();
        const auto answer =
            client.Get("/games/v1/leaderboard?offset=" + offset + "&limit=20", bearer);
        return {msSince(start), answer ? answer->status : 0};
    }
};

// A server started on the seeded store: how soon it answers a ranked read and what it answers
// before; then, loaded, one reader alone, and four beside twenty rankings a second made
// through another handle on the store (as another server's would be), with the server's own
// time of each read from its log.
void httpReads(const std::filesystem::path& folder, const std::string& file, std::int64_t players,
               const std::vector<std::string>& sample, Figures& f) {
    const std::filesystem::path data = folder / "http";
    std::filesystem::create_directories(data);
    std::ofstream(data / "secret") << kKey;
    std::filesystem::permissions(data / "secret", std::filesystem::perms::owner_read);
    std::mutex logged;
    std::vector<double> serverMs;
    std::atomic<bool> logging = false;
    cloud::ServerOptions options;
    options.dataDir = data.string();
    options.secretFile = (data / "secret").string();
    options.threads = 32;
    options.openStore = [&file](std::string& error) {
        return cloud::openSqliteStore({.file = file}, error);
    };
    options.log = [&](const std::string& line) {
        // "GET /games/v1/leaderboard 200 0.3 ms 127.0.0.1"
        if (!logging || line.find(" /games/v1/leaderboard 200 ") == std::string::npos) return;
        const double ms = std::atof(line.c_str() + line.find(" 200 ") + 5);
        std::lock_guard lock(logged);
        serverMs.push_back(ms);
    };
    std::string error;
    const Steady::time_point start = Steady::now();
    const std::unique_ptr<cloud::Server> server = cloud::Server::start(options, error);
    if (!server) throw std::runtime_error(error);
    Reader first(server->port(), 1);
    for (int status = 0; status != 200;) {
        status = first.read(players, sample).second;
        f.refusedAtStart += status != 200;
    }
    f.firstAnswerS = std::chrono::duration<double>(Steady::now() - start).count();
    // loaded: reads far down the board come from memory, not from counting in the store
    for (int quick = 0; quick < 20;) quick = first.read(players, sample).first < 5 ? quick + 1 : 0;

    logging = true;
    std::vector<double> solo;
    for (int i = 0; i < 2000; ++i) solo.push_back(first.read(players, sample).first);
    f.soloClientP99Ms = p99(solo);
    {
        std::lock_guard lock(logged);
        f.soloServerP99Ms = p99(serverMs);
        serverMs.clear();
    }

    std::unique_ptr<cloud::Store> side = cloud::openSqliteStore({.file = file}, error);
    if (!side) throw std::runtime_error(error);
    std::atomic<int> reading = 4;
    std::vector<double> client, commits, plain;
    std::mutex gathered;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            Reader reader(server->port(), 100 + t);
            std::vector<double> mine;
            // at least 3,000 reads and 8 s, so that the p99 of the rankings counts 160
            const Steady::time_point end = Steady::now() + std::chrono::seconds(8);
            for (int i = 0; i < 3000 || Steady::now() < end; ++i) {
                mine.push_back(reader.read(players, sample).first);
            }
            std::lock_guard lock(gathered);
            client.insert(client.end(), mine.begin(), mine.end());
            --reading;
        });
    }
    std::mt19937 random(5);
    const auto rank = [&] {
        const Steady::time_point begin = Steady::now();
        side->rankScore({sample[random() % sample.size()], "Ranked",
                         std::int64_t(random() % 100000), true, cloud::systemSeconds()},
                        0);
        commits.push_back(msSince(begin));
    };
    const auto write = [&] {
        const Steady::time_point begin = Steady::now();
        side->updateChild("bench", "one", [](const auto&) { return std::string("1"); });
        plain.push_back(msSince(begin));
    };
    // each first every other time: the first of the two wakes the store's writer thread
    for (Steady::time_point next = Steady::now(); reading > 0;
         next += std::chrono::milliseconds(50)) {
        std::this_thread::sleep_until(next);
        if (commits.size() % 2 == 0) {
            rank();
            write();
        } else {
            write();
            rank();
        }
    }
    for (auto& t : threads) t.join();
    logging = false;
    f.clientP99Ms = p99(client);
    f.commitP99Ms = p99(commits);
    f.plainWriteP99Ms = p99(plain);
    f.commitMaxMs = *std::max_element(commits.begin(), commits.end());
    std::lock_guard lock(logged);
    f.serverP99Ms = p99(serverMs);
    std::sort(serverMs.begin(), serverMs.end());
    f.serverP50Ms = serverMs.empty() ? 0 : serverMs[serverMs.size() / 2];
}

// The same players in Redis: a sorted set of scores and a hash of names. One read is the one
// the cloud answers: the page and the player's own rank and score in one round trip, then the
// page's names in a second.
void redisReads(int port, const std::string& file, std::int64_t players,
                const std::vector<std::string>& sample, Figures& f) {
    bench::Resp redis(port);
    redis.send({"FLUSHALL"});
    redis.flush();
    redis.reply();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db, "SELECT user_id, name, score FROM ranked", -1, &rows, nullptr);
    std::int64_t queued = 0;
    const auto drain = [&] {
        redis.flush();
        for (; queued > 0; --queued) redis.reply();
    };
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const auto text = [&](int column) {
            return std::string_view(
                reinterpret_cast<const char*>(sqlite3_column_text(rows, column)),
                std::size_t(sqlite3_column_bytes(rows, column)));
        };
        const std::string score = std::to_string(sqlite3_column_int64(rows, 2));
        redis.send({"ZADD", "board", score, text(0)});
        redis.send({"HSET", "names", text(0), text(1)});
        queued += 2;
        if (queued >= 20000) drain();
    }
    drain();
    sqlite3_finalize(rows);
    sqlite3_close(db);
    redis.send({"INFO", "memory"});
    redis.flush();
    const std::string info = redis.reply().at(0);
    f.redisMb = std::atof(info.c_str() + info.find("used_memory:") + 12) / 1e6;

    std::mt19937 random(1);
    std::vector<double> ms;
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t offset = random() % 4 == 0 ? random() % std::uint32_t(players) : 0;
        const std::string& me = sample[random() % sample.size()];
        const std::string from = std::to_string(offset), to = std::to_string(offset + 19);
        const Steady::time_point start = Steady::now();
        redis.send({"ZREVRANGE", "board", from, to, "WITHSCORES"});
        redis.send({"ZREVRANK", "board", me});
        redis.send({"ZSCORE", "board", me});
        redis.flush();
        const std::vector<std::string> page = redis.reply();
        redis.reply();
        redis.reply();
        std::vector<std::string_view> names = {"HMGET", "names", me};
        for (std::size_t at = 0; at < page.size(); at += 2) names.push_back(page[at]);
        redis.send(names);
        redis.flush();
        redis.reply();
        ms.push_back(msSince(start));
    }
    f.redisP99Ms = p99(ms);
}

int redisPort() {
    const char* port = std::getenv("YUMBLER_BENCH_REDIS_PORT");
    return port ? std::atoi(port) : 0;
}

Figures measure(std::int64_t players) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-ranked-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "cloud.db").string();
    std::string error;
    // the store makes the schema, and is opened again once the players are in: its log copying
    // must not meet the seeding's gigabytes
    std::unique_ptr<cloud::Store> store = cloud::openSqliteStore({.file = file}, error);
    if (!store) throw std::runtime_error(error);
    store.reset();
    const std::vector<std::string> sample = seed(file, players);
    store = cloud::openSqliteStore({.file = file}, error);
    if (!store) throw std::runtime_error(error);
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
    rollover(*store, f);
    serverReads(*store, players, sample, f);
    httpReads(folder, file, players, sample, f);
    if (redisPort()) redisReads(redisPort(), file, players, sample, f);
    store.reset();
    measureGame(folder, file, players, f);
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
    state.counters["index_mb"] = f.indexMb;  // all three boards full
    state.counters["budget_index_mb"] = 1000;
    // Figures that the machine sets are held to a reference measured in the same run, with
    // the goal printed beside them.
    state.counters["rollover_longest_read_ms"] = f.rolloverMs;
    state.counters["before_rollover_longest_read_ms"] = f.beforeRolloverMs;
    state.counters["budget_rollover_longest_read_ms"] = f.beforeRolloverMs + 10;
    state.counters["first_answer_s"] = f.firstAnswerS;
    state.counters["budget_first_answer_s"] = 1;
    state.counters["refused_at_start"] = f.refusedAtStart;
    state.counters["budget_refused_at_start"] = 0;
    state.counters["http_server_p50_ms"] = f.serverP50Ms;
    state.counters["http_server_p99_ms"] = f.serverP99Ms;
    state.counters["goal_http_server_p99_ms"] = 1;
    state.counters["http_solo_server_p99_ms"] = f.soloServerP99Ms;
    state.counters["busy_to_solo_server_p99"] = f.serverP99Ms / std::max(f.soloServerP99Ms, 0.1);
    // 1.6 to 4.7 measured while other builds loaded the machine (load average 40 to 80): a read
    // held up by the rankings' commits would be ten times its time alone
    state.counters["budget_busy_to_solo_server_p99"] = 5;
    state.counters["http_client_p99_ms"] = f.clientP99Ms;
    state.counters["commit_p99_ms"] = f.commitP99Ms;
    state.counters["goal_commit_p99_ms"] = 5;
    state.counters["commit_max_ms"] = f.commitMaxMs;
    state.counters["plain_write_p99_ms"] = f.plainWriteP99Ms;
    state.counters["commit_to_plain_write_p99"] = f.commitP99Ms / f.plainWriteP99Ms;
    // a ranking writes three boards' entries and their indexes, a plain write one row: 5.9x
    // measured at 100,000 players
    state.counters["budget_commit_to_plain_write_p99"] = 8;
    state.counters["http_solo_client_p99_ms"] = f.soloClientP99Ms;
    if (f.redisP99Ms > 0) {
        state.counters["redis_p99_ms"] = f.redisP99Ms;
        state.counters["redis_mb"] = f.redisMb;
        state.counters["solo_p99_to_redis"] = f.soloClientP99Ms / f.redisP99Ms;
        state.counters["budget_solo_p99_to_redis"] = 3;
    }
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
