// The real game on three yumbler-cloud servers over one PostgreSQL database, straight and
// through the front: whichever server a game talks to, it sees what the others wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/cloud_pg/player.h"
#include "tests/cloud_pg/require_cluster.h"
#include "tests/e2e/online_steps.h"

namespace {

using nlohmann::json;
using online::acceptTheAgreement;
using online::folder;
using online::nameThePlayer;
using online::openTheLeaderboard;
using online::playABotGame;

constexpr int kServers = 3;

class GameOnCluster : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_CLUSTER(cluster_);
        ASSERT_EQ(cluster_.urls().size(), size_t(kServers));
    }
    void TearDown() override { cluster_.keep = HasFailure(); }

    // The program on the title screen, its cloud the cluster's server `server` (-1: the
    // front, which spreads the game's requests over all three).
    std::string args(int server, const std::string& more = "") const {
        const std::string& url = server < 0 ? cluster_.front() : cluster_.urls()[server];
        return "--cloud-url " + url + " --scene 1 " + more;
    }

    // The listed players of the ranked board as server `server` answers it, once `count` are
    // there or after half a minute (the verifier's children are bounded by their limits).
    int listedOn(int server, int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const json board = json::parse(
                pgtest::send(cluster_.urls()[server], "GET", "/games/v1/leaderboard").body, nullptr,
                false);
            const int listed = board.value("listed", 0);
            if (listed >= count || std::chrono::steady_clock::now() > deadline) return listed;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Each server plays back the games sent to it with the game's own program; the bot plays
    // far faster than real time, so its games are longer than their tickets' age.
    pgtest::Cluster cluster_{kServers, "--verifier " YUMBLER_BINARY " --ticket-slack 3600"};
};

TEST_F(GameOnCluster, ABestScoreUploadedThroughOneServerIsOnTheLeaderboardThroughTheOthers) {
    const std::string ann = folder("ann"), bob = folder("bob");
    nameThePlayer(ann, "Ann");
    nameThePlayer(bob, "Bob");
    std::string annId;
    int best = 0;
    {
        Session game(ann, args(0, "--autoplay --seed 3"));
        game("set tutorial false");
        const json signedIn = acceptTheAgreement(game);
        ASSERT_EQ(signedIn["online"]["connected"], true);
        annId = signedIn["online"]["userID"];
        best = playABotGame(game)["gm"]["ff_highscore"];
        ASSERT_GT(best, 0);
    }
    ASSERT_EQ(listedOn(0, 1), 1);  // the game Ann played, verified by the server she sent it to
    const json annRow = {
        {"rank", "1"}, {"name", "Ann"}, {"score", std::to_string(best)}, {"crown", true}};
    {  // another player, on another server
        Session game(bob, args(1));
        const json signedIn = acceptTheAgreement(game);
        ASSERT_EQ(signedIn["online"]["connected"], true);
        EXPECT_NE(signedIn["online"]["userID"], annId);
        const json board = openTheLeaderboard(game);
        EXPECT_EQ(board["rows"], json::array({annRow})) << board.dump();
    }
    {  // Ann again, through the front: the same account, and her score is hers
        Session game(ann, args(-1));
        const json board = openTheLeaderboard(game);
        EXPECT_EQ(game("state")["online"]["userID"], annId);
        EXPECT_EQ(board["rows"], json::array({annRow})) << board.dump();
        EXPECT_EQ(board["own"], annRow);
    }
}

}  // namespace
