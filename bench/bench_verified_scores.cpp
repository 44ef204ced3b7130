// Verified scores: how much faster than real time the cloud plays a replay back with the game's
// program (one child at a time, so one core), what 100 replays sent at once do to the latency
// of everyone else's requests, and how long honest games wait to be ranked while 130 accounts
// of one address keep the verifier as busy as they can with forged replays.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/budget.h"
#include "cloud/crypto.h"
#include "cloud/server.h"
#include "cloud/verifier.h"
#include "game/replay/replay_file.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Both benchmarks work under this one fixed folder, each in subfolders or files of its own;
// `record` is shared, and recordedGame empties it before every use.
const fs::path kFolder = fs::temp_directory_path() / "yumbler-bench-verified";

// A file that cannot be opened reads as an empty string, so a missing recording shows up as a
// failed decode in recordedGame.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A bot game of Zureza Zozezi of `frames` headless frames, recorded by the real program.
game::replay::Replay recordedGame(int frames, int seed = 4) {
    const fs::path data = kFolder / "record";
    fs::remove_all(data);
    const std::string command = std::string(YUMBLER_BINARY) + " --data-dir " + data.string() +
                                " --headless --script - --autoplay --seed " + std::to_string(seed) +
                                " --offline --scene \"Zureza Zozezi\" > /dev/null 2>&1";
    FILE* p = popen(command.c_str(), "w");
    if (p) {
        std::fprintf(p, "frames %d\nquit\n", frames);
        pclose(p);
    }
    game::replay::Replay replay;
    std::string error;
    if (!game::replay::decode(readFile(data / "replays/game-000001.yrp"), replay, error))
        std::fprintf(stderr, "no recording: %s\n", error.c_str());
    return replay;
}

// Takes its own copy because it sorts. The index is p times the size, rounded down: five values at
// 0.5 give index 2, the middle one. At p = 1 the index would be 5, one past the end, so it is held
// to 4. No values give 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void BM_PlaybackAgainstRealTime(benchmark::State& state) {
    // 9000 frames are five minutes at 30 a second, but the speed is worked out from the replay's
    // own gameTime.
    const game::replay::Replay replay = recordedGame(30 * 300);
    const fs::path file = kFolder / "game.yrp";
    std::ofstream(file, std::ios::binary) << game::replay::encode(replay);
    const cloud::VerifierOptions options{.program = YUMBLER_BINARY};
    double played = 0, wall = 0;
    for (auto _ : state) {
        // The clock runs over the whole call, so the child's start-up counts against the speed,
        // while removing its folder afterwards does not.
        const auto began = Clock::now();
        const cloud::Playback p =
            cloud::playReplay(options, file.string(), (kFolder / "d").string());
        wall += std::chrono::duration<double>(Clock::now() - began).count();
        fs::remove_all(kFolder / "d");
        // The status is looked at only when the child exited by itself; any other end fails the
        // run too.
        if (p.end != cloud::Playback::End::Exited || p.status != 0)
            state.SkipWithError("the recording did not play back");
        played += replay.outcome.gameTime;
    }
    state.counters["game_s"] = replay.outcome.gameTime;
    // Ten rounds of a 240-second game in 2 seconds of wall time would give 1200.
    state.counters["times_real_time"] = wall > 0 ? played / wall : 0;
    state.counters["budget_times"] = 1000;
}
BENCHMARK(BM_PlaybackAgainstRealTime)->Iterations(10)->Unit(benchmark::kMillisecond);

// A player signed in over HTTP (from the address `http` is bound to): user id and ID token.
std::pair<std::string, std::string> signIn(httplib::Client& http, int n) {
    // A fresh secret for every call, so each one registers a player of its own.
    const std::string secret = cloud::base64url(cloud::randomBytes(32));
    const std::string name = "Player " + std::to_string(n);
    const auto post = [&](const char* path, const json& body) {
        const auto r = http.Post(path, body.dump(), "application/json");
        // With exceptions off, a body that is not JSON gives a discarded value; no answer at all
        // gives null.
        return r ? json::parse(r->body, nullptr, false) : json();
    };
    // Each step needs the one before: registering gives the player id, that and the secret give a
    // one-time code, and the code gives the session.
    const json player = post("/games/v1/register", {{"deviceSecret", secret}, {"name", name}});
    const json code =
        post("/games/v1/authenticate",
             {{"playerId", player["playerId"]}, {"deviceSecret", secret}, {"name", name}});
    const json session =
        post("/auth/v1/signInWithServerAuthCode", {{"serverAuthCode", code["serverAuthCode"]}});
    return {session.value("userId", ""), session.value("idToken", "")};
}

void BM_HundredUploadsBesideOtherRequests(benchmark::State& state) {
    game::replay::Replay replay = recordedGame(30 * 120);
    // The server starts with no players or scores from an earlier run.
    fs::remove_all(kFolder / "cloud");
    cloud::ServerOptions options;
    options.dataDir = (kFolder / "cloud").string();
    options.verifier = YUMBLER_BINARY;
    // All the sign-ins, uploads and probes come from this one machine, so rate limits could refuse
    // them and distort the figures.
    options.limits = cloud::RateLimits::none();
    std::string error;
    const auto server = cloud::Server::start(options, error);
    if (!server) return state.SkipWithError(error.c_str());
    httplib::Client setup("127.0.0.1", server->port());
    constexpr int kUploads = 100;
    std::vector<std::pair<std::string, std::string>> players;
    for (int i = 0; i < kUploads; ++i) players.push_back(signIn(setup, i));
    // The prober is a player apart from the uploaders, signed in before the clock starts like the
    // rest.
    const auto [prober, proberToken] = signIn(setup, kUploads);

    for (auto _ : state) {
        std::atomic<bool> done{false};
        // Only the probe thread writes this, and it is read after that thread is joined, so it
        // needs no lock.
        std::vector<double> latencies;
        std::thread probe([&, uid = prober, token = proberToken] {
            httplib::Client http("127.0.0.1", server->port());
            const std::string path = "/ff_highscore/" + uid + ".json?auth=" + token;
            for (int n = 0; !done; ++n) {
                // The score rises by one each round, so every write carries a new value.
                const json record = {
                    {"userID", uid}, {"username", "Probe"}, {"highscore", n}, {"postData", true}};
                const auto began = Clock::now();
                http.Put(path, record.dump(), "application/json");
                http.Get("/healthz");
                // One sample is the mean of a write and a health check: a pair taking 8 ms is kept
                // as 4.
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - began).count() / 2);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const auto began = Clock::now();
        std::atomic<int> ranked{0};
        std::vector<std::thread> senders;
        for (const auto& [uid, token] : players) {
            senders.emplace_back([&, uid = uid, token = token] {
                // Each sender changes its own copy, so the shared recording stays as it was and
                // the upload names the player whose token sends it.
                game::replay::Replay mine = replay;
                mine.start.playerId = uid;
                httplib::Client http("127.0.0.1", server->port());
                const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
                const auto sent = http.Post("/games/v1/scores", auth, game::replay::encode(mine),
                                            "application/octet-stream");
                // 202 means the replay was taken and its verdict comes later. A sender that gets
                // anything else stops here, which leaves `ranked` below its budget.
                if (!sent || sent->status != 202) return;
                const std::string id = json::parse(sent->body).value("id", "");
                // Asks every 20 ms for up to two minutes, so a verdict that never comes cannot
                // hang the benchmark.
                for (const auto until = Clock::now() + std::chrono::seconds(120);
                     Clock::now() < until;) {
                    const auto v = http.Get("/games/v1/scores/" + id, auth);
                    const std::string status = v ? json::parse(v->body).value("status", "") : "";
                    if (status == "ranked") ++ranked;
                    // A verdict ends the polling, and so does a lost answer, whose status is the
                    // empty string.
                    if (status != "pending") return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        }
        for (std::thread& t : senders) t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        // Set only once every sender has finished, so the probe measures through the whole burst;
        // joining it then makes `latencies` ready to read.
        done = true;
        probe.join();
        state.counters["ranked"] = ranked.load();
        state.counters["all_verified_s"] = seconds;
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["p50_ms"] = percentile(latencies, 0.5);
        state.counters["budget_p99_ms"] = 100;
        state.counters["budget_min_ranked"] = kUploads;
    }
}
BENCHMARK(BM_HundredUploadsBesideOtherRequests)->Iterations(1)->Unit(benchmark::kMillisecond);

// The attack's replay: a real game's start and first tap, then frames with no hash that plays
// to them, claiming a score no game reaches. Either four hours of frames, or the most frames a
// file may hold with no time passing in them, which no drifting second stops.
enum class Forged { FourHours, TimelessFrames };
std::string forgedReplay(game::replay::Replay game, const std::string& playerId, Forged kind) {
    const std::uint32_t startTap = game.frames.at(0).eventsEnd;
    game.start.playerId = playerId;
    game.events.resize(startTap);
    if (kind == Forged::FourHours)
        game.frames.assign(30 * 3600 * 4 - 30, {1.0 / 30, startTap});
    else
        game.frames.assign(game::replay::kMaxFrames, {0, startTap});
    game.hashes.clear();
    game.outcome.score = 99'999;
    game.outcome.gameTime = kind == Forged::FourHours ? 4 * 3600 - 1 : 0;
    return game::replay::encode(game);
}

struct Sent {
    int status = 0;  // 0: no answer
    std::string id;
};
Sent sendScore(httplib::Client& http, const httplib::Headers& auth, const std::string& replay) {
    const auto r = http.Post("/games/v1/scores", auth, replay, "application/octet-stream");
    if (!r) return {};
    return {r->status, r->status == 202 ? json::parse(r->body).value("id", "") : ""};
}
// The verdict's status once it is no longer pending, polled every `every`; empty past `until`.
std::string awaitVerdict(httplib::Client& http, const httplib::Headers& auth, const std::string& id,
                         std::chrono::milliseconds every, Clock::time_point until) {
    while (Clock::now() < until) {
        const auto v = http.Get("/games/v1/scores/" + id, auth);
        const std::string status =
            v ? json::parse(v->body, nullptr, false).value("status", "") : "";
        if (!status.empty() && status != "pending") return status;
        std::this_thread::sleep_for(every);
    }
    return {};
}

// 130 accounts of 127.0.0.1 send forged replays (the argument: 0 four hours, 1 timeless
// frames) for the attack's length, each again as soon as the last one's verdict is in, and
// after 50 ms when the cloud does not take it. Meanwhile 36
// honest players, each from an address of its own (127.0.0.2 and up), send one 3-minute game
// each at even intervals: every one is ranked, p99 within 10 s from its upload to its rank.
// YUMBLER_BENCH_ATTACK_SECONDS shortens the attack (180 s by default).
void BM_HonestGamesBesideAnAttack(benchmark::State& state) {
    constexpr int kAttackers = 130, kHonest = 36;
    const char* length = std::getenv("YUMBLER_BENCH_ATTACK_SECONDS");
    const double attackSeconds = length ? std::max(5.0, std::atof(length)) : 180;
    std::vector<game::replay::Replay> games;
    for (int i = 0; i < kHonest; ++i) games.push_back(recordedGame(30 * 180, 100 + i));
    fs::remove_all(kFolder / "cloud");
    cloud::ServerOptions options;
    options.dataDir = (kFolder / "cloud").string();
    options.verifier = YUMBLER_BINARY;
    std::string error;
    const auto server = cloud::Server::start(options, error);
    if (!server) return state.SkipWithError(error.c_str());
    const int port = server->port();
    const auto client = [port](int address) {
        auto http = std::make_unique<httplib::Client>("127.0.0.1", port);
        http->set_interface("127.0.0." + std::to_string(address));
        http->set_read_timeout(60);
        return http;
    };
    std::vector<std::pair<std::string, std::string>> attackers, honest;
    const auto setup = client(1);
    for (int i = 0; i < kAttackers; ++i) attackers.push_back(signIn(*setup, i));
    for (int i = 0; i < kHonest; ++i) honest.push_back(signIn(*client(2 + i), kAttackers + i));
    if (attackers.back().second.empty() || honest.back().second.empty())
        return state.SkipWithError("the players could not sign in");

    for (auto _ : state) {
        const auto began = Clock::now();
        const auto end = began + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(attackSeconds));
        std::atomic<int> forgedSent{0}, forgedTurnedAway{0}, forgedRanked{0}, ranked{0};
        std::vector<std::thread> threads;
        for (const auto& [uid, token] : attackers)
            threads.emplace_back([&, uid = uid, token = token] {
                const auto http = client(1);
                const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
                const std::string forged = forgedReplay(games[0], uid, Forged(state.range(0)));
                while (Clock::now() < end) {
                    const Sent sent = sendScore(*http, auth, forged);
                    if (sent.status != 202) {
                        ++forgedTurnedAway;
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        continue;
                    }
                    ++forgedSent;
                    forgedRanked += awaitVerdict(*http, auth, sent.id,
                                                 std::chrono::milliseconds(50), end) == "ranked";
                }
            });
        std::mutex mutex;
        std::vector<double> waits;
        std::vector<std::string> failures;
        for (int i = 0; i < kHonest; ++i)
            threads.emplace_back([&, i] {
                const auto at = began + (end - began) * (i + 0.5) / kHonest;
                std::this_thread::sleep_until(at);
                const auto http = client(2 + i);
                const auto& [uid, token] = honest[i];
                const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
                game::replay::Replay mine = games[i];
                mine.start.playerId = uid;
                const auto sentAt = Clock::now();
                const Sent sent = sendScore(*http, auth, game::replay::encode(mine));
                const std::string verdict =
                    sent.status == 202
                        ? awaitVerdict(*http, auth, sent.id, std::chrono::milliseconds(10),
                                       sentAt + std::chrono::seconds(120))
                        : "answered " + std::to_string(sent.status);
                std::lock_guard lock(mutex);
                if (verdict == "ranked") {
                    ++ranked;
                    waits.push_back(std::chrono::duration<double>(Clock::now() - sentAt).count());
                } else {
                    failures.push_back(verdict.empty() ? "no verdict" : verdict);
                }
            });
        for (std::thread& t : threads) t.join();
        for (const std::string& f : failures) std::fprintf(stderr, "honest game: %s\n", f.c_str());
        state.counters["attack_s"] = attackSeconds;
        state.counters["forged_played"] = forgedSent.load();
        state.counters["forged_turned_away"] = forgedTurnedAway.load();
        state.counters["forged_ranked"] = forgedRanked.load();
        state.counters["budget_forged_ranked"] = 0;
        state.counters["ranked"] = ranked.load();
        state.counters["budget_min_ranked"] = kHonest;
        state.counters["p50_s"] = percentile(waits, 0.5);
        state.counters["p99_s"] = percentile(waits, 0.99);
        state.counters["budget_p99_s"] = 10;
    }
}
BENCHMARK(BM_HonestGamesBesideAnAttack)
    ->ArgName("forged")
    ->Arg(int(Forged::FourHours))
    ->Arg(int(Forged::TimelessFrames))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

YUMBLER_BENCHMARK_MAIN();
