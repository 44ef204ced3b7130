// Three yumbler-cloud servers on one PostgreSQL database, as behind a load balancer: many
// players writing through all of them, a server killed in the middle, the database restarted
// under load, and two servers racing to redeem one auth code.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>

#include "tests/cloud_pg/player.h"
#include "tests/cloud_pg/require_cluster.h"

namespace {

using pgtest::Answer;
using pgtest::json;
using pgtest::Player;

constexpr int kServers = 3;
constexpr int kClients = 200;
constexpr int kWrites = 50;

// What one client saw: the last score a server acknowledged, and every answer that was
// neither a 200 nor an allowed retry.
struct ClientLog {
    int acked = 0;
    std::vector<int> unexpected;
};

class ClusterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_CLUSTER(cluster_);
        ASSERT_EQ(cluster_.urls().size(), size_t(kServers));
        players_.resize(kClients);
        std::vector<std::thread> threads;
        std::atomic<int> signedIn = 0;
        for (int i = 0; i < kClients; ++i)
            threads.emplace_back([&, i] {
                players_[i] = pgtest::makePlayer(i);
                if (players_[i].signIn(url(i))) ++signedIn;
            });
        for (auto& t : threads) t.join();
        ASSERT_EQ(signedIn, kClients);
    }

    void TearDown() override { cluster_.keep = HasFailure(); }

    const std::string& url(int client) const { return cluster_.urls()[client % kServers]; }

    // How a load's clients treat answers. `answered` hears every answer and decides what one
    // that is not a 200 means: true goes on to the next score, false tries the same again. A client
    // stops once `giveUp` says so; `sending` hears of each request before it goes.
    struct Policy {
        std::function<bool(int client, const Answer&)> answered = [](int, const Answer&) {
            return true;
        };
        std::function<bool(int client)> giveUp = [](int) { return false; };
        std::function<void(int client)> sending = [](int) {};
        std::function<void(int client)> finished = [](int) {};
    };

    // Each client writes scores 1..kWrites in turn through its own server.
    const std::vector<ClientLog>& load(const Policy& policy) {
        std::vector<ClientLog>& logs = logs_;
        logs.assign(kClients, {});
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i)
            threads.emplace_back([&, i] {
                for (int k = 1; k <= kWrites && !policy.giveUp(i);) {
                    policy.sending(i);
                    Answer a = players_[i].putScore(url(i), k);
                    bool next = policy.answered(i, a);
                    if (a.status == 200) {
                        logs[i].acked = k;
                        acked();
                    } else if (!next) {
                        continue;
                    } else {
                        logs[i].unexpected.push_back(a.status);
                    }
                    ++k;
                }
                policy.finished(i);
            });
        for (auto& t : threads) t.join();
        std::lock_guard lock(mutex_);
        loaded_ = true;
        progress_.notify_all();
        return logs;
    }

    void acked() {
        std::lock_guard lock(mutex_);
        ++acks_;
        progress_.notify_all();
    }
    // Blocks until `n` writes have been acknowledged in all, or the load is over.
    void waitForAcks(int n) {
        std::unique_lock lock(mutex_);
        progress_.wait(lock, [&] { return acks_ >= n || loaded_; });
    }

    // The score of each client's record as `server` reads the whole node (0: absent).
    std::vector<int> scores(int server) {
        auto board = pgtest::leaderboard(cluster_.urls()[server], players_[server].token);
        EXPECT_TRUE(board && board->is_object()) << "server " << server;
        std::vector<int> out(kClients, 0);
        for (int i = 0; board && i < kClients; ++i)
            if (board->contains(players_[i].uid))
                out[i] = (*board)[players_[i].uid]["highscore"].get<int>();
        return out;
    }

    // one player signs in a hundred times in a row below
    pgtest::Cluster cluster_{kServers, "--limit-sign-in-account off"};
    std::vector<Player> players_;
    std::vector<ClientLog> logs_;
    std::mutex mutex_;
    std::condition_variable progress_;
    int acks_ = 0;
    bool loaded_ = false;
};

TEST_F(ClusterTest, WritesThroughAllServersAreKeptAndReadAlikeThroughAny) {
    const auto& logs = load({});
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(logs[i].acked, kWrites) << "client " << i;
        EXPECT_TRUE(logs[i].unexpected.empty()) << "client " << i;
    }
    auto first = scores(0);
    EXPECT_EQ(first, std::vector<int>(kClients, kWrites));
    for (int s = 1; s < kServers; ++s) EXPECT_EQ(scores(s), first) << "server " << s;
}

TEST_F(ClusterTest, AServerKilledUnderLoadLosesNoAcknowledgedWriteAndTheOthersGoOn) {
    std::atomic<bool> killed = false;
    std::thread killer([&] {
        waitForAcks(kClients * kWrites / 2);
        ASSERT_EQ(kill(cluster_.serverPid(0), SIGKILL), 0);
        killed = true;
    });
    // The dead server's clients stop at their first failure; every other client must finish.
    std::vector<char> failed(kClients, false);
    Policy policy;
    policy.answered = [&](int i, const Answer& a) {
        if (i % kServers == 0 && a.status == 0) failed[i] = true;
        return true;
    };
    policy.giveUp = [&](int i) { return bool(failed[i]); };
    const auto& logs = load(policy);
    killer.join();
    ASSERT_TRUE(killed);

    auto board = scores(1);
    EXPECT_EQ(scores(2), board);
    int stopped = 0;
    for (int i = 0; i < kClients; ++i) {
        if (i % kServers == 0) {
            stopped += failed[i];
            EXPECT_TRUE(logs[i].unexpected.size() <= 1) << "client " << i;
            // The write that was in flight may have committed before its answer was lost.
            EXPECT_TRUE(board[i] == logs[i].acked || board[i] == logs[i].acked + 1)
                << "client " << i << " acked " << logs[i].acked << " has " << board[i];
        } else {
            EXPECT_EQ(logs[i].acked, kWrites) << "client " << i;
            EXPECT_TRUE(logs[i].unexpected.empty()) << "client " << i;
            EXPECT_EQ(board[i], kWrites) << "client " << i;
        }
    }
    EXPECT_GT(stopped, 0) << "no client of the killed server saw it go";
}

TEST_F(ClusterTest, TheDatabaseRestartedUnderLoadGives503ThenRecoversWithNoWriteLost) {
    // Clients that get a 503 wait until the database is back and has been read; then they
    // send the same score again.
    std::mutex m;
    std::condition_variable changed;
    int held = 0, finished = 0, heldWhileDown = 0;
    bool resumed = false;
    std::atomic<bool> down = false;
    std::atomic<int> wrongWhileDown = 0;
    std::vector<int> ackedWhileDown(kClients), atRestart;
    bool stopped = false, started = false;
    std::thread restarter([&] {
        waitForAcks(kClients * kWrites / 3);
        stopped = cluster_.stopDatabase();
        {
            std::unique_lock lock(m);
            down = true;
            // Every client has had its 503 or is done: nothing is in flight any more.
            changed.wait(lock, [&] { return held + finished == kClients; });
            heldWhileDown = held;
            for (int i = 0; i < kClients; ++i) ackedWhileDown[i] = logs_[i].acked;
            down = false;
        }
        started = cluster_.startDatabase();
        atRestart = scores(1);
        std::lock_guard lock(m);
        resumed = true;
        changed.notify_all();
    });
    std::vector<char> sentWhileDown(kClients, false);
    Policy policy;
    policy.sending = [&](int i) { sentWhileDown[i] = down; };
    policy.answered = [&](int i, const Answer& a) {
        if (sentWhileDown[i] && down && a.status != 503) ++wrongWhileDown;
        json body = json::parse(a.body, nullptr, false);
        if (a.status != 503 || !body.is_object() || !body.contains("error")) return true;
        std::unique_lock lock(m);
        ++held;
        changed.notify_all();
        changed.wait(lock, [&] { return resumed; });
        return false;  // the same score again
    };
    policy.finished = [&](int) {
        std::lock_guard lock(m);
        ++finished;
        changed.notify_all();
    };
    const auto& logs = load(policy);
    restarter.join();

    ASSERT_TRUE(stopped && started);
    EXPECT_GT(heldWhileDown, 0) << "no server answered 503 while the database was down";
    EXPECT_EQ(wrongWhileDown, 0);
    ASSERT_EQ(atRestart.size(), size_t(kClients));
    for (int i = 0; i < kClients; ++i) {
        // The write that got its 503 may have committed just before the database went.
        EXPECT_TRUE(atRestart[i] == ackedWhileDown[i] || atRestart[i] == ackedWhileDown[i] + 1)
            << "client " << i << " acked " << ackedWhileDown[i] << " has " << atRestart[i];
        EXPECT_EQ(logs[i].acked, kWrites) << "client " << i;
        EXPECT_TRUE(logs[i].unexpected.empty())
            << "client " << i << " got " << logs[i].unexpected[0];
    }
    // The same servers, never restarted, all serve again and agree.
    for (int s = 0; s < kServers; ++s) {
        EXPECT_EQ(kill(cluster_.serverPid(s), 0), 0) << "server " << s;
        EXPECT_EQ(scores(s), std::vector<int>(kClients, kWrites)) << "server " << s;
    }
}

TEST_F(ClusterTest, TwoServersRacingToRedeemOneAuthCodeOneWins) {
    Player& p = players_[0];
    for (int round = 0; round < 100; ++round) {
        std::string code = p.authCode(cluster_.urls()[0]);
        ASSERT_FALSE(code.empty());
        std::string body = json{{"serverAuthCode", code}}.dump();
        int status[2] = {};
        std::latch start(2);
        std::vector<std::thread> racers;
        for (int r = 0; r < 2; ++r)
            racers.emplace_back([&, r] {
                start.arrive_and_wait();
                status[r] = pgtest::send(cluster_.urls()[1 + r], "POST",
                                         "/auth/v1/signInWithServerAuthCode", body)
                                .status;
            });
        for (auto& t : racers) t.join();
        EXPECT_EQ((status[0] == 200) + (status[1] == 200), 1)
            << "round " << round << ": " << status[0] << " " << status[1];
        EXPECT_EQ((status[0] == 401) + (status[1] == 401), 1) << "round " << round;
    }
}

}  // namespace
