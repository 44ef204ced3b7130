// The HAProxy front before three servers: a server killed under load costs no acknowledged
// write, and the front answers every later request through the others; the front passes each
// client's address on, so the servers' limits per address count clients, not the front.
#include <gtest/gtest.h>

#include <signal.h>
#include <fstream>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/cloud_pg/player.h"
#include "tests/cloud_pg/require_cluster.h"

namespace {

using Steady = std::chrono::steady_clock;
using pgtest::Answer;
using pgtest::Player;

constexpr int kClients = 30;

TEST(Front, AServerKilledUnderLoadLosesNoAcknowledgedWriteAndTheOthersAnswerEverythingAfter) {
    // one address writing as fast as it can, not a game's pace
    pgtest::Cluster cluster(3, "--limit-write off --limit-write-account off");
    REQUIRE_CLUSTER(cluster);
    ASSERT_FALSE(cluster.front().empty());
    std::vector<Player> players(kClients);
    for (int i = 0; i < kClients; ++i) {
        players[i] = pgtest::makePlayer(i);
        ASSERT_TRUE(players[i].signIn(cluster.front())) << i;
    }

    // Each client writes scores 1, 2, ... through the front until told to stop; it notes the
    // last one acknowledged, and every refusal that came after the front had had its time to
    // see the server go.
    std::atomic<bool> stop = false;
    std::atomic<int> acks = 0, lateRefusals = 0;
    std::mutex mutex;
    std::condition_variable acknowledged;
    std::atomic<Steady::rep> killedAt = 0;
    constexpr auto kOutOfRotation = std::chrono::seconds(2);
    std::vector<int> acked(kClients), sent(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            for (int k = 1; !stop; ++k) {
                const auto start = Steady::now();
                sent[i] = k;
                const Answer a = players[i].putScore(cluster.front(), k);
                if (a.status == 200) {
                    acked[i] = k;
                    std::lock_guard lock(mutex);
                    ++acks;
                    acknowledged.notify_all();
                    continue;
                }
                const Steady::rep killed = killedAt;
                if (killed && start.time_since_epoch().count() >
                                  killed + Steady::duration(kOutOfRotation).count())
                    ++lateRefusals;
            }
        });
    std::unique_lock lock(mutex);
    acknowledged.wait(lock, [&] { return acks >= kClients * 20; });
    const bool killed = kill(cluster.serverPid(0), SIGKILL) == 0;
    const auto kill = Steady::now();
    killedAt = kill.time_since_epoch().count();
    // the load goes on well past the time the front takes to notice, and the others take it
    const int acksAtKill = acks;
    acknowledged.wait_until(lock, kill + kOutOfRotation + std::chrono::seconds(2),
                            [] { return false; });
    acknowledged.wait(lock, [&] { return acks >= acksAtKill + kClients * 20; });
    lock.unlock();
    stop = true;
    for (auto& t : clients) t.join();
    ASSERT_TRUE(killed);

    EXPECT_EQ(lateRefusals, 0);
    const auto board = pgtest::leaderboard(cluster.front(), players[0].token);
    ASSERT_TRUE(board && board->is_object());
    for (int i = 0; i < kClients; ++i) {
        const int kept = (*board)[players[i].uid]["highscore"].get<int>();
        // the write in flight at the kill may have committed before its answer was lost
        EXPECT_TRUE(kept == acked[i] || (kept == sent[i] && kept == acked[i] + 1))
            << "client " << i << " acked " << acked[i] << " has " << kept;
    }
}

TEST(Front, ClientsBehindTheFrontAreLimitedByTheirOwnAddress) {
    pgtest::Cluster cluster(1, "--limit-register 3/600");
    REQUIRE_CLUSTER(cluster);
    const auto registerFrom = [&](const char* address, int n) {
        const std::string body =
            pgtest::json{{"deviceSecret", pgtest::deviceSecret(n)}, {"name", "A"}}.dump();
        std::string out;
        pgtest::shell("curl -s -o /dev/null -w '%{http_code}' --interface " + std::string(address) +
                          " -X POST --data '" + body + "' " + cluster.front() +
                          "/games/v1/register",
                      &out);
        return out;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(registerFrom("127.0.0.2", i), "200") << i;
    EXPECT_EQ(registerFrom("127.0.0.2", 3), "429");
    EXPECT_EQ(registerFrom("127.0.0.1", 4), "200");

    // the front's log and the server's name the client, not the front
    const auto logged = [&](const std::string& file, const std::string& line) {
        for (int tries = 0; tries < 200; ++tries) {  // the front writes its line once it is done
            std::ifstream in(cluster.dir() + "/" + file);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            if (text.find(line) != std::string::npos) return true;
            pgtest::shell("sleep 0.01");
        }
        return false;
    };
    EXPECT_TRUE(logged("front.log", "127.0.0.2 POST /games/v1/register 429"));
    EXPECT_TRUE(logged("server-1.log", "POST /games/v1/register 429"));
    EXPECT_TRUE(logged("server-1.log", "ms 127.0.0.2\n"));
}

TEST(Front, ServesHttpsWithACertificateOfItsOwn) {
    pgtest::Cluster cluster(1, "", true);
    REQUIRE_CLUSTER(cluster);
    ASSERT_TRUE(cluster.front().starts_with("https://127.0.0.1:")) << cluster.front();
    std::string out;
    EXPECT_EQ(pgtest::shell("curl -s --cacert " + cluster.dir() + "/front.crt " + cluster.front() +
                                "/healthz",
                            &out),
              0);
    EXPECT_EQ(out, R"({"ok":true})");
    // a client that does not trust the certificate is refused
    EXPECT_NE(pgtest::shell("curl -s " + cluster.front() + "/healthz 2>/dev/null"), 0);
}

}  // namespace
