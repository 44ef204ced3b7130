// Games nobody can steal or stage: the real game, signed in to a loopback cloud that plays every
// replay back with the real program, ranks the game it played on its ticket; the same game sent
// again, sent by another player, rewritten onto another ticket or to another start is refused
// with its reason and never ranked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "cloud/server.h"
#include "game/replay/replay_file.h"
#include "online_steps.h"
#include "wire/ranked_games.h"

namespace {

using nlohmann::json;
using online::readFile;

struct RankedTickets : online::LoopbackCloud {
    // The bot plays far faster than real time; the cloud's clock is moved on by a game's
    // length once its ticket is out, as if it had been played in the window.
    void configure(cloud::ServerOptions& options) override {
        options.verifier = YUMBLER_BINARY;
        options.clock = [this] { return cloud::systemSeconds() + ahead.load(); };
    }
    std::atomic<std::int64_t> ahead{0};

    eng::HttpResponse send(const game::replay::Replay& replay, const std::string& token) {
        return http.call(
            "POST", root + "games/v1/scores", game::replay::encode(replay),
            {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer " + token}});
    }
    wire::Ticket ticket(const std::string& token) {
        const eng::HttpResponse r = http.call("POST", root + "games/v1/tickets", "",
                                              {{"Authorization", "Bearer " + token}});
        return wire::readTicket(json::parse(r.body, nullptr, false)).value_or(wire::Ticket{});
    }
    // The player of the computer whose data folder is `dir`, signed in by hand with its device
    // secret, as the game signs in: the player's ID token.
    std::string signInAs(const std::string& dir, const std::string& name) {
        const std::string id = readFile(dir + "/player_id");
        const std::string secret = online::base64Url(readFile(dir + "/device_secret"));
        const json code = http.post(root + "games/v1/authenticate",
                                    {{"playerId", id}, {"deviceSecret", secret}, {"name", name}});
        return http
            .post(root + "auth/v1/signInWithServerAuthCode",
                  {{"serverAuthCode", code["serverAuthCode"]}})
            .value("idToken", "");
    }
    json board() {
        return json::parse(http.call("GET", root + "games/v1/leaderboard").body, nullptr, false);
    }
};

TEST_F(RankedTickets, OnlyTheGameItsPlayerPlayedOnItsTicketRanksAndOnlyOnce) {
    const std::string dir = online::folder("ann");
    const std::string ann = online::playSignedIn(dir, "Ann", root, [&] { ahead += 600; });
    game::replay::Replay played;
    std::string error;
    ASSERT_TRUE(
        game::replay::decode(readFile(dir + "/replays/best-zureza-zozezi.yrp"), played, error))
        << error;
    ASSERT_FALSE(played.start.ticket.empty()) << "the game was not played on a ticket";
    // the game it played is ranked, and its replay is the one served for its entry
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (board().value("listed", 0) < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(board()["entries"][0]["score"], played.outcome.score) << board().dump();
    const eng::HttpResponse kept = http.call("GET", root + "games/v1/replays/" + ann);
    ASSERT_EQ(kept.status, 200);
    EXPECT_EQ(kept.body, game::replay::encode(played));

    const auto [bob, bobToken] = online::signInByHand(http, root, "Bob", 2);
    game::replay::Replay stolen = played;  // Bob downloads Ann's game and sends it as his
    stolen.start.playerId = bob;
    game::replay::Replay onBobsTicket = stolen;  // ... and on a ticket of his own
    const wire::Ticket bobs = ticket(bobToken);
    onBobsTicket.start.ticket = bobs.ticket;
    onBobsTicket.start.seed = bobs.seed;
    const auto staged = [&](auto change) {
        game::replay::Replay r = onBobsTicket;
        change(r.start);
        return r;
    };
    const struct {
        const char* what;
        game::replay::Replay replay;
        const char* reason;
    } refused[] = {
        {"a stolen game", stolen, "another player's ticket"},
        {"a stolen game on the thief's ticket", onBobsTicket, "longer than the time since"},
        {"500 of each item", staged([](auto& s) { s.yumblerFruits = s.luckyAmulets = 500; }),
         "more items"},
        {"Zureza Zozezi at HARD",
         staged([](auto& s) { s.difficulty = game::DiffcultyLevel::HARD; }), "difficulty"},
        {"a head start", staged([](auto& s) { s.scoreLevel = 90; }), "score level"},
        {"slow motion", staged([](auto& s) { s.clock.scale = 0.5; }), "normal speed"},
        {"slow drops", staged([](auto& s) { s.minTime = s.maxTime = 5; }), "drop interval"},
        {"a ticket never handed out", staged([](auto& s) { s.ticket += "x"; }),
         "not one this cloud"},
        {"no ticket", staged([](auto& s) { s.ticket.clear(); }), "without a ticket"},
    };
    for (const auto& c : refused) {
        const eng::HttpResponse r = send(c.replay, bobToken);
        EXPECT_EQ(r.status, 422) << c.what << ": " << r.body;
        EXPECT_NE(r.body.find(c.reason), std::string::npos) << c.what << ": " << r.body;
    }
    game::replay::Replay otherVersion = onBobsTicket;
    otherVersion.gameVersion = "0.0.9";
    const eng::HttpResponse version = send(otherVersion, bobToken);
    EXPECT_EQ(version.status, 422);
    EXPECT_NE(version.body.find("version"), std::string::npos) << version.body;

    // Ann's own game sent again, and again on a new ticket of hers: it ranked once, and a game
    // of two minutes is not one played on a ticket of a moment ago
    const std::string annToken = signInAs(dir, "Ann");
    ASSERT_FALSE(annToken.empty());
    const eng::HttpResponse twice = send(played, annToken);
    EXPECT_EQ(twice.status, 422);
    EXPECT_NE(twice.body.find("used before"), std::string::npos) << twice.body;
    game::replay::Replay onAFreshTicket = played;
    const wire::Ticket fresh = ticket(annToken);
    onAFreshTicket.start.ticket = fresh.ticket;
    onAFreshTicket.start.seed = fresh.seed;
    const eng::HttpResponse tooLong = send(onAFreshTicket, annToken);
    EXPECT_EQ(tooLong.status, 422);
    EXPECT_NE(tooLong.body.find("longer than the time since"), std::string::npos) << tooLong.body;

    const json after = board();
    EXPECT_EQ(after["listed"], 1) << after.dump();
    EXPECT_EQ(after["entries"][0]["playerId"], ann);
    EXPECT_EQ(http.call("GET", root + "games/v1/replays/" + bob).status, 404);
}

}  // namespace
