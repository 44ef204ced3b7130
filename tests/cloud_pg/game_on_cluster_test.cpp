// The real game on three yumbler-cloud servers over one PostgreSQL database, straight and
// through the front: whichever server a game talks to, it sees what the others wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/replay/replay_file.h"
#include "tests/cloud_pg/player.h"
#include "tests/cloud_pg/require_cluster.h"
#include "tests/e2e/online_steps.h"
#include "wire/ranked_games.h"

namespace {

using nlohmann::json;
using online::acceptTheAgreement;
using online::folder;
using online::nameThePlayer;
using online::openTheLeaderboard;
using online::playABotGame;

constexpr int kServers = 3;

// A request with the player's ID token, the body as it is.
pgtest::Answer asPlayer(const std::string& url, const std::string& method, const std::string& path,
                        const std::string& token, const std::string& body = "") {
    httplib::Client client(url);
    client.set_read_timeout(10);
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    httplib::Result r = method == "GET"
                            ? client.Get(path.c_str(), auth)
                            : client.Post(path.c_str(), auth, body, "application/octet-stream");
    if (!r) return {};
    return {r->status, r->body};
}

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

// A best score sent through one server is on every server's board, its game is served the same
// by all of them, and a verdict on a game sent through one is answered the same by the others.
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
    // the game that was ranked is served the same through every server and the front
    const std::string played = online::readFile(ann + "/replays/best-zureza-zozezi.yrp");
    ASSERT_FALSE(played.empty());
    std::vector<std::string> everywhere = cluster_.urls();
    everywhere.push_back(cluster_.front());
    for (const std::string& url : everywhere) {
        const pgtest::Answer kept = pgtest::send(url, "GET", "/games/v1/replays/" + annId);
        EXPECT_EQ(kept.status, 200) << url;
        EXPECT_TRUE(kept.body == played) << url;
    }

    // a verdict asked of any server says the same: Mallory sends Ann's game as hers, on a
    // ticket of her own, through one server; it does not play as recorded on her seed
    pgtest::Player mallory;
    mallory.secret = pgtest::deviceSecret(77);
    mallory.name = "Mallory";
    ASSERT_TRUE(mallory.signIn(cluster_.urls()[0]));
    const std::optional<wire::Ticket> ticket = wire::readTicket(
        json::parse(asPlayer(cluster_.urls()[0], "POST", "/games/v1/tickets", mallory.token).body,
                    nullptr, false));
    ASSERT_TRUE(ticket);
    game::replay::Replay stolen;
    std::string error;
    ASSERT_TRUE(game::replay::decode(played, stolen, error)) << error;
    stolen.start.playerId = mallory.uid;
    stolen.start.ticket = ticket->ticket;
    stolen.start.seed = ticket->seed;
    const pgtest::Answer sent = asPlayer(cluster_.urls()[1], "POST", "/games/v1/scores",
                                         mallory.token, game::replay::encode(stolen));
    ASSERT_EQ(sent.status, 202) << sent.body;
    const std::string id = json::parse(sent.body)["id"];
    const auto verdictOn = [&](const std::string& url) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const json v = json::parse(
                asPlayer(url, "GET", "/games/v1/scores/" + id, mallory.token).body, nullptr, false);
            if (v.value("status", "") != "pending" || std::chrono::steady_clock::now() > deadline)
                return v;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    const json settled = verdictOn(cluster_.urls()[1]);
    EXPECT_EQ(settled["status"], "refused") << settled.dump();
    for (const std::string& url : everywhere) EXPECT_EQ(verdictOn(url), settled) << url;
    EXPECT_EQ(listedOn(2, 1), 1);
}

}  // namespace
