// The real yumbler-cloud killed with SIGKILL at random moments while clients stream
// acknowledged writes: after each restart every acknowledged write is there and the database
// file is sound. SIGTERM finishes the requests in flight and exits with 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <condition_variable>
#include <random>
#include <thread>

#include "cloud/crypto.h"
#include "cloud_fixture.h"
#include "cloud_process.h"

namespace cloudtest {
namespace {

// Streams score writes to a real server process, ends it by signal and checks after a restart what
// was kept. Each player's scores are the increasing counter `sent`, and `acked` holds the last one
// answered with 200, so the two bound what a restarted server may return. streamAndEnd() moves
// both counters, expectEveryAcknowledgedWrite() compares them with the stored record, and
// integrity() inspects the SQLite file while no server runs. Players must be signed in before
// streaming starts.
std::string integrity(const std::string& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database that would
    // pass as sound.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
        // A sound file gives the single row "ok". The text is copied into the string before
        // finalize, which frees the column's memory.
        result = s && sqlite3_step(s) == SQLITE_ROW
                     ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                     : "no answer";
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

class Durability : public ::testing::Test {
  protected:
    // Streams writes from every player until `stopAfter` more have been acknowledged, then
    // ends the server with `signal`; answers the server's exit status.
    int streamAndEnd(CloudProcess& server, int stopAfter, int signal) {
        // Guards acks, running and every player's `acked`. `sent` needs no lock, as only its own
        // writer touches it until the join.
        std::mutex m;
        std::condition_variable more;
        int acks = 0, running = int(players.size());
        std::atomic<bool> ending{false}, killed{false};
        std::atomic<int> failedBeforeTheEnd{0};
        std::vector<std::thread> writers;
        for (Player& p : players) {
            writers.emplace_back([&, port = server.port()] {
                httplib::Client http("127.0.0.1", port);
                http.set_keep_alive(true);
                http.set_tcp_nodelay(true);
                const std::string path = "/ff_highscore/" + p.uid + ".json?auth=" + p.token;
                while (!ending) {
                    // Counted before sending, so a write whose answer is lost is still within
                    // `sent`, and its number is never used again.
                    const int value = ++p.sent;
                    const auto r =
                        http.Put(path, scoreRecord(p.uid, value).dump(), "application/json");
                    std::lock_guard lock(m);
                    if (!r || r->status != 200) {
                        if (!killed) ++failedBeforeTheEnd;
                        break;
                    }
                    p.acked = value;
                    ++acks;
                    more.notify_all();
                }
                std::lock_guard lock(m);
                --running;
                more.notify_all();
            });
        }
        {
            std::unique_lock lock(m);
            // Without the test for running == 0 this would wait forever if every writer had
            // stopped on a failed request.
            more.wait(lock, [&] { return acks >= stopAfter || running == 0; });
        }
        killed = true;  // the writers still stream: the signal lands among requests in flight
        const int status = server.kill(signal);
        // Set only after the kill returns, so that writers do not stop before the signal arrives.
        ending = true;
        for (std::thread& t : writers) t.join();
        EXPECT_EQ(failedBeforeTheEnd, 0) << "a write failed while the server was up";
        return status;
    }

    void expectEveryAcknowledgedWrite(int port) {
        for (const Player& p : players) {
            const Reply r =
                httpRequest(port, "GET", "/ff_highscore/" + p.uid + ".json?auth=" + p.token);
            ASSERT_EQ(r.status, 200);
            const json record = r.parsed();  // null when no write of this player got through
            // With sent 12 and acked 11, both 11 and 12 pass, since the last write may have been
            // stored without its answer arriving; 10 is a loss. No record counts as 0, which
            // passes only if nothing was acknowledged.
            const int stored = record.is_object() ? record.value("highscore", -1) : 0;
            EXPECT_GE(stored, p.acked) << "an acknowledged write was lost";
            EXPECT_LE(stored, p.sent);
        }
    }

    TempDir dir;
    std::vector<Player> players;
};

TEST_F(Durability, EveryAcknowledgedWriteSurvivesSigkillAtRandomMoments) {
    const std::string data = dir.file("data");
    {
        // Lives in its own block so that it ends before the first round opens the same folder. Its
        // tokens are used in all the rounds, so later servers must accept them.
        CloudProcess first(data);
        ASSERT_GT(first.port(), 0);
        for (int n = 0; n < 6; ++n) players.push_back(signIn(first.port(), n));
    }
    // A fixed seed repeats the same stop counts, from 1 to 200, on each run of a build; which
    // requests are in flight still varies.
    std::mt19937 random(9);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CloudProcess server(data);
        ASSERT_GT(server.port(), 0);
        if (round > 0) expectEveryAcknowledgedWrite(server.port());
        const int status =
            streamAndEnd(server, std::uniform_int_distribution(1, 200)(random), SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(integrity(data + "/cloud.db"), "ok");
    }
    CloudProcess last(data);
    ASSERT_GT(last.port(), 0);
    expectEveryAcknowledgedWrite(last.port());
}

TEST_F(Durability, SigtermFinishesTheRequestsInFlightAndExitsWithZero) {
    const std::string data = dir.file("data");
    CloudProcess server(data);
    ASSERT_GT(server.port(), 0);
    for (int n = 0; n < 4; ++n) players.push_back(signIn(server.port(), n));
    const int status = streamAndEnd(server, 100, SIGTERM);
    // A process that died of the signal fails WIFEXITED, so the server must handle SIGTERM and
    // exit by itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    CloudProcess again(data);
    expectEveryAcknowledgedWrite(again.port());
}

}  // namespace
}  // namespace cloudtest
