// Scores the cloud has seen played: the game's replays sent to a loopback cloud that plays them
// back with the real program; honest games ranked, forged and edited ones refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "cloud/server.h"
#include "game/replay/replay_file.h"
#include "online_steps.h"
#include "run_program.h"
#include "wire/ranked_games.h"

namespace {

using nlohmann::json;
using online::Http;
using online::readFile;

struct VerifiedScores : online::LoopbackCloud {
    // the bot plays far faster than real time, so its games are longer than their tickets' age
    void configure(cloud::ServerOptions& options) override {
        options.verifier = YUMBLER_BINARY;
        options.ticketSlackSeconds = 3600;
    }

    eng::HttpResponse sendReplay(const std::string& bytes, const std::string& token) {
        return http.call(
            "POST", root + "games/v1/scores", bytes,
            {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer " + token}});
    }
    // The verdict once it is no longer pending (the verifier's children are bounded by their
    // limits, so this ends).
    json verdict(const std::string& id, const std::string& token) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const json v = json::parse(http.call("GET", root + "games/v1/scores/" + id, "",
                                                 {{"Authorization", "Bearer " + token}})
                                           .body,
                                       nullptr, false);
            if (v.value("status", "") != "pending" || std::chrono::steady_clock::now() > deadline)
                return v;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    long replayStatus(const std::string& playerId) {
        return http.call("GET", root + "games/v1/replays/" + playerId).status;
    }
};

// A bot game of Zureza Zozezi played offline for a minute on `ticket`, as the program
// recorded it, by `playerId`.
game::replay::Replay recordedGame(const wire::Ticket& ticket, const std::string& playerId) {
    // through the menus, so that the game screen opens after the ticket is in hand
    const Result r =
        runProgram("--headless --script - --autoplay --seed 4 --offline --scene 1",
                   "set parentalGate false\nset tutorial false\nticket " + ticket.ticket + " " +
                       std::to_string(ticket.seed) +
                       "\nclick start\nframes 20\nclick vivureVorira\nframes 10\nclick declineBtn\n"
                       "frames 20\nclick vivureVorira\nframes 1800\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    const std::string own = ::testing::TempDir() + "/e2e-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    game::replay::Replay replay;
    std::string error;
    EXPECT_TRUE(
        game::replay::decode(readFile(own + ".data/replays/game-000001.yrp"), replay, error))
        << error;
    EXPECT_EQ(replay.start.ticket, ticket.ticket);
    // played signed out: the game is the player's in all but the name it carries
    replay.start.playerId = playerId;
    return replay;
}

// The game signed in to the cloud plays to a new best score: the record is written as before,
// and the game it played is sent, played back by the cloud and ranked; its replay is then
// served to anyone. A record PUT by hand, with no game behind it, is never ranked.
TEST_F(VerifiedScores, AnHonestGameIsRankedAndAForgedRecordIsNot) {
    const std::string dir = online::folder("ann");
    const std::string uid = online::playSignedIn(dir, "Ann", root);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (replayStatus(uid) != 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const eng::HttpResponse kept = http.call("GET", root + "games/v1/replays/" + uid);
    ASSERT_EQ(kept.status, 200) << kept.body;
    EXPECT_EQ(kept.body, readFile(dir + "/replays/best-zureza-zozezi.yrp"));

    const auto [mallory, token] = online::signInByHand(http, root);
    const json record = {
        {"userID", mallory}, {"username", "Mallory"}, {"highscore", 999999}, {"postData", true}};
    EXPECT_EQ(
        http.call("PUT", root + "ff_highscore/" + mallory + ".json?auth=" + token, record.dump())
            .status,
        200);
    EXPECT_EQ(replayStatus(mallory), 404);
}

// Replays sent by hand: the player's own is ranked with the score it played; one edited to a
// higher score or with an input changed drifts and is refused; another player's, one of a
// mode without a leaderboard and bytes that are no replay are refused at once.
TEST_F(VerifiedScores, OnlyAReplayThatPlaysToItsScoreIsRanked) {
    const auto [ann, token] = online::signInByHand(http, root, "Ann", 1);
    const auto [bob, bobToken] = online::signInByHand(http, root, "Bob", 2);
    // each game sent is played on a ticket of its own
    const auto ticket = [&] {
        const eng::HttpResponse r = http.call("POST", root + "games/v1/tickets", "",
                                              {{"Authorization", "Bearer " + token}});
        return wire::readTicket(json::parse(r.body, nullptr, false)).value_or(wire::Ticket{});
    };
    game::replay::Replay honest = recordedGame(ticket(), ann);
    ASSERT_GT(honest.outcome.score, 0);
    // a listed record, as the game writes before it sends its game: only listed players'
    // replays are served
    const json record = {
        {"userID", ann}, {"username", "Ann"}, {"highscore", 1}, {"postData", true}};
    ASSERT_EQ(http.call("PUT", root + "ff_highscore/" + ann + ".json?auth=" + token, record.dump())
                  .status,
              200);

    game::replay::Replay higher = recordedGame(ticket(), ann);
    higher.outcome.score += 500;
    game::replay::Replay steered = recordedGame(ticket(), ann);
    for (auto& e : steered.events)
        if (e.action == game::replay::Action::LaneLeft) {
            e.action = game::replay::Action::LaneRight;
            break;
        }
    const struct {
        const char* what;
        game::replay::Replay replay;
        const char* reason;
    } played[] = {
        {"edited score", higher, "does not play to its recorded score"},
        {"changed input", steered, "does not play to its recorded score"},
        {"honest", honest, ""},
    };
    std::string honestId;
    for (const auto& c : played) {
        const eng::HttpResponse sent = sendReplay(game::replay::encode(c.replay), token);
        ASSERT_EQ(sent.status, 202) << c.what << ": " << sent.body;
        const json pending = json::parse(sent.body);
        EXPECT_EQ(pending["status"], "pending");
        EXPECT_EQ(pending["claimed"], c.replay.outcome.score);
        const json v = verdict(pending["id"], token);
        if (*c.reason) {
            EXPECT_EQ(v["status"], "refused") << c.what << ": " << v.dump();
            EXPECT_NE(v.value("reason", "").find(c.reason), std::string::npos) << v.dump();
            EXPECT_EQ(replayStatus(ann), 404) << c.what;
        } else {
            EXPECT_EQ(v["status"], "ranked") << v.dump();
            EXPECT_EQ(v["score"], honest.outcome.score);
            honestId = pending["id"];
        }
    }
    EXPECT_EQ(replayStatus(ann), 200);
    // the verdict is its sender's alone, and the game ranked once
    EXPECT_EQ(http.call("GET", root + "games/v1/scores/" + honestId, "",
                        {{"Authorization", "Bearer " + bobToken}})
                  .status,
              404);
    const eng::HttpResponse again = sendReplay(game::replay::encode(honest), token);
    EXPECT_EQ(again.status, 422);
    EXPECT_NE(again.body.find("used before"), std::string::npos) << again.body;

    game::replay::Replay dodoz = honest;
    dodoz.start.mode = game::LevelMode::VivarIzozi;
    const struct {
        const char* what;
        std::string bytes;
        std::string token;
        long status;
        const char* error;
    } refused[] = {
        {"another player's", game::replay::encode(honest), bobToken, 422, "another player"},
        {"no leaderboard", game::replay::encode(dodoz), token, 422, "no leaderboard"},
        {"not a replay", R"({"highscore": 999999})", token, 422, "not a replay"},
        {"damaged", game::replay::encode(honest).substr(0, 40), token, 422, "checksum"},
        {"no token", game::replay::encode(honest), "", 401, ""},
        {"huge", "YMRP" + std::string(2 << 20, '\0'), token, 413, ""},
    };
    for (const auto& c : refused) {
        const eng::HttpResponse r = sendReplay(c.bytes, c.token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_NE(r.body.find(c.error), std::string::npos) << c.what << ": " << r.body;
    }
    EXPECT_EQ(replayStatus(bob), 404);
}

// A cloud that cannot verify scores (503) leaves the game's new best kept in its data folder;
// the next run, against the same cloud able to verify again, sends it without another game
// played, and it is ranked.
TEST_F(VerifiedScores, ABestTheCloudCouldNotTakeIsSentByTheNextRun) {
    server->stop();
    cloud::ServerOptions busy;
    busy.dataDir = ::testing::TempDir() + "/online-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-cloud";
    std::string error;
    server = cloud::Server::start(busy, error);  // no verifier: every score answers 503
    ASSERT_TRUE(server) << error;
    root = server->url();
    const std::string dir = online::folder("ann");
    const std::string uid = online::playSignedIn(dir, "Ann", root);
    const json kept = json::parse(readFile(dir + "/score_outbox.json"), nullptr, false);
    ASSERT_TRUE(kept.contains("pending")) << kept.dump();
    EXPECT_EQ(replayStatus(uid), 404);

    server->stop();
    cloud::ServerOptions able = busy;
    able.verifier = YUMBLER_BINARY;
    able.ticketSlackSeconds = 3600;
    server = cloud::Server::start(able, error);
    ASSERT_TRUE(server) << error;
    root = server->url();
    Session game(dir, "--cloud-url " + root + " --scene 1");
    game.waitFor([](const json& s) { return s["online"]["connected"] == true; }, 10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // the frames wait for the network while a request is out, so the game keeps pace with the
    // cloud's verifier
    while (replayStatus(uid) != 200 && std::chrono::steady_clock::now() < deadline)
        game("frames 15");
    EXPECT_EQ(http.call("GET", root + "games/v1/replays/" + uid).body,
              readFile(dir + "/replays/best-zureza-zozezi.yrp"));
}

// A game played offline is kept to watch and never sent: the first game-over panel of the run
// says so in the player's language, and the next one no more.
TEST(ScoreNotes, AGamePlayedOfflineIsSaidToStayHereOnceARun) {
    const std::pair<int, const char*> languages[] = {
        {1,
         "Played offline or signed out: kept on this computer to watch again. Only games "
         "played signed in go on the leaderboard"},
        {2,
         "لُعبت دون اتصال أو تسجيل دخول: تُحفظ على هذا الحاسوب لتشاهدها، ولا تدخل لوحة "
         "المتصدرين إلا ألعاب من سجّل الدخول"},
    };
    for (const auto& [language, text] : languages) {
        const std::string lose = "set hits 10\nwait 4\nfind scoreStatus/notes/keptHere/text\n";
        const Result r = runProgram("--headless --script - --autoplay --seed 2 --offline --scene 4",
                                    "set language " + std::to_string(language) +
                                        "\nset tutorial false\nwait 20\n" + lose +
                                        "click retryBtn\nwait 20\n" + lose + "quit\n");
        ASSERT_EQ(r.exitCode, 0);
        std::vector<json> notes;
        for (const std::string& line : r.lines)
            if (const json j = json::parse(line, nullptr, false); j.contains("path"))
                notes.push_back(j);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0]["activeInHierarchy"], true);
        EXPECT_EQ(notes[0]["text"], text);
        EXPECT_EQ(notes[1]["activeInHierarchy"], false);
    }
}

}  // namespace
