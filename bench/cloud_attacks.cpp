// The attacks of the cloud's attack table at full scale against a yumbler-cloud program (this
// build's, or another given on the command line): during each, the 99th percentile of a fresh
// honest request, the server's memory and the PUT rate of 50 honest writers, beside their
// budgets. Not part of `make bench`: it runs for about three minutes.
//
//   cloud-attacks [YUMBLER_CLOUD_BINARY [WORD]]   (WORD: only the attacks whose name has it)
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/cloud/attacks.h"
#include "tests/cloud/cloud_process.h"

namespace {

using namespace cloudtest;
using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 100000;
constexpr int kWriters = 50;

struct Figures {
    double p99Ms = 0;
    double peakMiB = 0;
    double putsPerSecond = 0;
    int honestFailures = 0;
    int honestRequests = 0;
};

// 50 writers and one honest reader on fresh connections, for `seconds`.
Figures measure(const CloudProcess& server, double seconds) {
    Stop stop{false};
    std::atomic<long> acknowledged{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            httplib::Client http("127.0.0.1", server.port());
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            http.set_read_timeout(5, 0);
            const std::string uid = "writer" + std::to_string(w);
            const std::string path = "/ff_highscore/" + uid + ".json?auth=" + tokenNow(uid);
            for (int k = 0; !stop; ++k) {
                const auto r = http.Put(path, scoreJson(uid, k), "application/json");
                if (r && r->status == 200) ++acknowledged;
            }
        });
    }
    const std::string honest = "GET /ff_highscore/honest.json?auth=" + tokenNow("honest") +
                               " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    Figures f;
    std::vector<double> ms;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const auto started = Clock::now();
        const std::string answer = rawExchange(server.port(), honest, std::chrono::seconds(5));
        if (!answer.starts_with("HTTP/1.1 200")) ++f.honestFailures;
        ++f.honestRequests;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        f.peakMiB = std::max(f.peakMiB, server.residentMiB());
        pollfd none{-1, 0, 0};
        ::poll(&none, 1, 10);
    }
    stop = true;
    for (std::thread& t : writers) t.join();
    std::sort(ms.begin(), ms.end());
    f.p99Ms = ms.empty() ? 0 : ms[ms.size() * 99 / 100];
    f.putsPerSecond = double(acknowledged) / seconds;
    return f;
}

struct Attack {
    const char* name;
    double seconds;
    std::function<void(int port, const Stop& stop)> run;
    bool settles = false;  // the server's memory is measured again once the attack is over
};

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = argc > 1 ? argv[1] : YUMBLER_CLOUD_BINARY;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;  // thousands of sockets, here and in the server
    ::setrlimit(RLIMIT_NOFILE, &files);

    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() / ("cloud-attacks-" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::ofstream(root / "secret") << kAttackKey;
    fs::permissions(root / "secret", fs::perms::owner_read | fs::perms::owner_write);
    // The honest writers are a load from one address, not players: their rate limits are lifted.
    const std::vector<std::string> args = {"--secret-file",         (root / "secret").string(),
                                           "--limit-write",         "off",
                                           "--limit-write-account", "off"};
    {
        std::printf("seeding %d players...\n", kPlayers);
        std::fflush(stdout);
        CloudProcess seeding((root / "seeded").string(), args, binary);
        seedPlayers(seeding.port(), kPlayers, 50);
        seeding.kill(SIGTERM);
    }
    const auto fresh = [&](const std::string& name) {
        const fs::path dir = root / name;
        fs::copy(root / "seeded", dir, fs::copy_options::recursive);
        return dir.string();
    };

    const Figures calm = [&] {
        CloudProcess server(fresh("calm"), args, binary);
        return measure(server, 10);
    }();
    std::printf("%-48s %9s %9s %12s %s\n", "", "p99 ms", "RSS MiB", "PUTs/s",
                "(budgets: 100 ms, 300 MiB, 80 % of the calm PUT rate, 99 % of honest "
                "requests answered)");
    std::printf("%-48s %9.1f %9.1f %12.0f\n", "no attack", calm.p99Ms, calm.peakMiB,
                calm.putsPerSecond);
    const Attack attacks[] = {
        {"4 endless-header sockets, 20 s", 20,
         [](int port, const Stop& s) { endlessHeaders(port, s, 4); }},
        {"2,000 slow sockets, 60 s", 60,
         [](int port, const Stop& s) {
             trickle(port, s, 1000, "GET /ff_highscore.json HTTP/1.1\r\nX-Slow: 1\r\n");
         }},
        {"2,000 idle keep-alive connections, 20 s", 20,
         [](int port, const Stop& s) { idleKeepAlive(port, s, 2000); }},
        {"250 readers of the 100,000-player node, 20 s", 20,
         [](int port, const Stop& s) { wholeNodeReaders(port, s, 250); }},
        {"10,500 idle sockets from 50 addresses, 20 s", 20,
         [](int port, const Stop& s) {
             holdFrom(port, s, 50, 210, "GET /ff_highscore/idle.json HTTP/1.1\r\nHost: x\r\n\r\n",
                      0);
         },
         true},
        {"10,200 readers at 100 B/s from 40 addresses, 30 s", 30,
         [](int port, const Stop& s) {
             holdFrom(port, s, 40, 255,
                      "GET /ff_highscore.json?auth=" + tokenNow("reader") +
                          " HTTP/1.1\r\nHost: x\r\n\r\n",
                      100);
         },
         true},
    };
    int round = 0;
    bool within = true;
    const std::string only = argc > 2 ? argv[2] : "";
    for (const Attack& attack : attacks) {
        if (std::string_view(attack.name).find(only) == std::string_view::npos) continue;
        CloudProcess server(fresh("attack" + std::to_string(round++)), args, binary);
        Stop stop{false};
        std::vector<std::thread> attackers;
        attackers.emplace_back([&] { attack.run(server.port(), stop); });
        if (std::string_view(attack.name).starts_with("2,000 slow")) {
            attackers.emplace_back([&] { trickle(server.port(), stop, 1000, kSlowBody); });
        }
        const Figures f = measure(server, attack.seconds);
        stop = true;
        for (std::thread& t : attackers) t.join();
        // what the attack held is let go within two idle timeouts
        std::string settled;
        bool settledOk = true;
        if (attack.settles) {
            pause(12'000);
            const double after = server.residentMiB();
            settledOk = after <= std::max(calm.peakMiB * 1.5, calm.peakMiB + 50);
            char text[64];
            std::snprintf(text, sizeof text, ", %.0f MiB after", after);
            settled = text;
        }
        const double share = 100 * f.putsPerSecond / std::max(1.0, calm.putsPerSecond);
        const double answered =
            100.0 * (f.honestRequests - f.honestFailures) / std::max(1, f.honestRequests);
        const bool ok =
            f.p99Ms <= 100 && f.peakMiB <= 300 && share >= 80 && answered >= 99 && settledOk;
        within = within && ok;
        std::printf("%-48s %9.1f %9.1f %12.0f (%.0f %%, %.1f %% of %d honest answered%s)%s\n",
                    attack.name, f.p99Ms, f.peakMiB, f.putsPerSecond, share, answered,
                    f.honestRequests, settled.c_str(), ok ? "" : "  OVER BUDGET");
        std::fflush(stdout);
    }
    fs::remove_all(root);
    return within ? 0 : 1;
}
