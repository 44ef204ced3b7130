// Hostile clients from 127.0.0.2 against the real yumbler-cloud while an honest client from
// 127.0.0.1 keeps asking: each attack runs a few seconds, and the honest client is answered
// within its budget throughout while the server's memory stays bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "attacks.h"
#include "cloud_fixture.h"
#include "cloud_process.h"

namespace cloudtest {

// The address sanitizer's shadow and quarantine multiply what a server holds; a bound four
// times higher still tells a bounded server from one that grows with its attackers.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSanitizerMemory = 4;
#else
constexpr double kSanitizerMemory = 1;
#endif
namespace {

using namespace std::chrono_literals;

struct Attack {
    const char* name;
    std::function<void(int port, const Stop& stop)> run;
    int players = 0;           // on the leaderboard before the attack
    double budgetMs = 250;     // for the honest client's 99th percentile
    double residentMiB = 150;  // the most the server may hold meanwhile
};

class Attacks : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(Attacks, HonestClientsAreServedWhileTheyLast) {
    // the caps are lowered so that the attacks pass them at this scale
    const std::vector<std::string> limits = {"--secret-file",
                                             dir.file("secret"),
                                             "--max-connections-per-address",
                                             "100",
                                             "--request-timeout",
                                             "2",
                                             "--idle-timeout",
                                             "2",
                                             "--threads",
                                             "16"};
    std::ofstream(dir.file("secret")) << kAttackKey;
    ::chmod(dir.file("secret").c_str(), 0600);  // a key others may read is refused
    const Attack attacks[] = {
        {"endless headers", [](int port, const Stop& stop) { endlessHeaders(port, stop); }},
        {"slow headers over the connection cap",
         [](int port, const Stop& stop) {
             trickle(port, stop, 300, "GET /ff_highscore.json HTTP/1.1\r\nX-Slow: 1\r\n");
         }},
        {"slow bodies over the connection cap",
         [](int port, const Stop& stop) { trickle(port, stop, 300, kSlowBody); }},
        {"idle keep-alive flood",
         [](int port, const Stop& stop) { idleKeepAlive(port, stop, 400); }},
        {"many concurrent reads of a large node",
         [](int port, const Stop& stop) { wholeNodeReaders(port, stop, 60); }, 20000},
    };
    int round = 0;
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        CloudProcess server(dir.file("data" + std::to_string(round++)), limits);
        ASSERT_GT(server.port(), 0);
        seedPlayers(server.port(), attack.players);
        const std::string honest = "/ff_highscore/honest.json?auth=" + tokenNow("honest");

        Stop stop{false};
        std::thread attacker([&] { attack.run(server.port(), stop); });
        std::vector<double> ms;
        double peakMiB = 0;
        int failed = 0;
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end) {
            const auto started = std::chrono::steady_clock::now();
            if (httpRequest(server.port(), "GET", honest).status != 200) ++failed;
            ms.push_back(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - started)
                             .count());
            peakMiB = std::max(peakMiB, server.residentMiB());
        }
        stop = true;
        attacker.join();
        std::sort(ms.begin(), ms.end());
        const double p99 = ms[ms.size() * 99 / 100];
        EXPECT_EQ(failed, 0);
        EXPECT_LE(p99, attack.budgetMs) << ms.size() << " honest requests";
        EXPECT_LE(peakMiB, attack.residentMiB * kSanitizerMemory);
        std::printf("%-40s honest p99 %6.1f ms of %zu, server at most %5.1f MiB\n", attack.name,
                    p99, ms.size(), peakMiB);
    }
}

}  // namespace
}  // namespace cloudtest
