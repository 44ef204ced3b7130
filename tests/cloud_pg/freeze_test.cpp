// PostgreSQL frozen under a server (SIGSTOP to the postmaster and every backend), as a database
// host that stops answering without closing its connections: every request is answered 503
// within the server's deadline, and once the database runs again writes are acknowledged at
// once, by the same server, never restarted.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/cloud_pg/player.h"
#include "tests/cloud_pg/require_cluster.h"

// The sanitizer build's servers run a few times slower; a recovery bound three times longer
// still tells a server that comes back at once from one that waits out its deadlines again.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSanitizerSlowdown = 3;
#else
constexpr double kSanitizerSlowdown = 1;
#endif

namespace {

using Steady = std::chrono::steady_clock;
using pgtest::Answer;
using pgtest::json;

constexpr int kClients = 20;
constexpr auto kDeadline = std::chrono::milliseconds(1500);

// The postmaster of the cluster's database and every process it started.
std::vector<pid_t> databaseProcesses(const std::string& dir) {
    std::ifstream pidFile(dir + "/pg/postmaster.pid");
    pid_t postmaster = 0;
    pidFile >> postmaster;
    std::vector<pid_t> pids{postmaster};
    DIR* proc = opendir("/proc");
    while (dirent* e = readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the name may hold spaces, so read after its ')'
        const size_t close = line.rfind(')');
        if (close == line.npos) continue;
        char state = 0;
        pid_t parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == postmaster)
            pids.push_back(pid);
    }
    closedir(proc);
    return pids;
}

void signalAll(const std::vector<pid_t>& pids, int signal) {
    for (pid_t pid : pids) kill(pid, signal);
}

TEST(Freeze, AFrozenDatabaseIsAnswered503WithinTheDeadlineAndWritesGoOnWhenItRuns) {
    pgtest::Cluster cluster(
        1, "--store-deadline " + std::to_string(kDeadline.count()) + " --limit-write off");
    REQUIRE_CLUSTER(cluster);
    const std::string url = cluster.urls()[0];
    std::vector<pgtest::Player> players(kClients);
    for (int i = 0; i < kClients; ++i) {
        players[i] = pgtest::makePlayer(i);
        ASSERT_TRUE(players[i].signIn(url)) << i;
        ASSERT_EQ(players[i].putScore(url, 1).status, 200);
    }

    const std::vector<pid_t> database = databaseProcesses(cluster.dir());
    ASSERT_GT(database.size(), 1u);
    signalAll(database, SIGSTOP);
    // Writes, reads, sign-ins and the health check, all at once.
    std::vector<int> statuses(kClients * 4);
    std::vector<double> seconds(kClients * 4);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients * 4; ++i)
        clients.emplace_back([&, i] {
            const pgtest::Player& p = players[i / 4];
            const auto start = Steady::now();
            const Answer a = i % 4 == 0 ? p.putScore(url, 2)
                             : i % 4 == 1
                                 ? pgtest::send(url, "GET", "/ff_highscore.json?auth=" + p.token)
                             : i % 4 == 2 ? pgtest::send(url, "POST", "/games/v1/authenticate",
                                                         json{{"playerId", p.playerId},
                                                              {"deviceSecret", p.secret},
                                                              {"name", p.name}}
                                                             .dump())
                                          : pgtest::send(url, "GET", "/healthz");
            statuses[i] = a.status;
            seconds[i] = std::chrono::duration<double>(Steady::now() - start).count();
        });
    for (auto& t : clients) t.join();
    signalAll(database, SIGCONT);
    const auto resumed = Steady::now();

    for (int i = 0; i < kClients * 4; ++i) {
        EXPECT_EQ(statuses[i], 503) << "request " << i;
        EXPECT_LT(seconds[i], std::chrono::duration<double>(kDeadline).count() + 0.5)
            << "request " << i;
    }
    // Every client's next write is acknowledged within a second of the database's return.
    clients.clear();
    std::vector<int> after(kClients);
    std::vector<double> within(kClients);
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            after[i] = players[i].putScore(url, 3).status;
            within[i] = std::chrono::duration<double>(Steady::now() - resumed).count();
        });
    for (auto& t : clients) t.join();
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(after[i], 200) << "client " << i;
        EXPECT_LT(within[i], 1.0 * kSanitizerSlowdown) << "client " << i;
    }
    const auto board = pgtest::leaderboard(url, players[0].token);
    ASSERT_TRUE(board);
    for (const auto& p : players) EXPECT_EQ((*board)[p.uid]["highscore"], 3);
}

}  // namespace
