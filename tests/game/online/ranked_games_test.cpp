// Ranked games: the ticket each game screen takes, and a new best game sent until the games
// service has ranked or refused it, across restarts, with the player told what became of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "engine/platform/storage/file_io.h"
#include "game/online/score_outbox.h"
#include "game/online/score_status.h"
#include "game/replay/replay_folder.h"
#include "game/replay/replay_system.h"
#include "tests/game/online/online_fixture.h"
#include "wire/replay_header.h"

namespace game::online {
namespace {

using Kind = svc::ScoreAnswer::Kind;
using Status = wire::ScoreVerdict::Status;
using State = ScoreOutbox::State;
using svc::testing::FakeGamesClient;

struct Ranked : Online {
    std::unique_ptr<replay::ReplaySystem> replays;

    void SetUp() override {
        games.ranks = true;
        Online::SetUp();
        replays = std::make_unique<replay::ReplaySystem>(engine);
        replays->setFolder(folder.root() + "/replays");
        ASSERT_TRUE(eng::ensureDirectory(replays->folder()));
    }
    void TearDown() override {
        replays.reset();
        Online::TearDown();
    }

    // The best game kept, as the replay system keeps it at a game's end.
    std::string keepBest(const std::string& ticket, int score) {
        replay::Replay r;
        r.gameVersion = "test";
        r.start.ticket = ticket;
        r.start.playerId = fb().userID;
        r.outcome = {score, 0, replay::EndReason::Lost, 10};
        const std::string bytes = replay::encode(r);
        std::ofstream(replay::bestReplayPath(replays->folder(), LevelMode::VivureVorira),
                      std::ios::binary)
            << bytes;
        return bytes;
    }
    // A new best score ends a game: its record goes up, then its game.
    void newBest(const std::string& ticket, int score) {
        keepBest(ticket, score);
        gm->ff_highscore = score;
        upload(&DBManager::PostFFScoreRequest);
    }
    const ScoreOutbox& outbox() const { return dbm().outbox(); }
    // The game-over panel's score card, with a few of its notes.
    ScoreStatus* statusCard() {
        eng::GameObject* host = engine.activeScene()->create("status");
        auto* status = host->addComponent<ScoreStatus>();
        status->notes = engine.activeScene()->create("notes", host);
        for (const char* n : {"checking", "ranked", "keptHere"})
            engine.activeScene()->create(n, status->notes.get())->setActive(false);
        return status;
    }
    static std::string shown(const ScoreStatus& status) {
        for (const auto& c : status.notes->children())
            if (c->activeSelf() && status.notes->activeSelf()) return c->name();
        return {};
    }
    // The best-score upload, started and left to run.
    void startUpload() {
        engine.activeScene()
            ->create("uploader")
            ->addComponent<eng::Animator>()
            ->StartCoroutine(dbm().PostFFScoreRequest());
    }
    // The times (of the engine's real clock) at which `count` grew, over `s` seconds.
    std::vector<double> timesOver(double s, const std::function<size_t()>& count) {
        std::vector<double> at;
        for (double end = engine.time().realTime() + s; engine.time().realTime() < end;) {
            const size_t before = count();
            frames(1);
            if (count() > before) at.push_back(engine.time().realTime());
        }
        return at;
    }
    std::vector<double> sendsOver(double s) {
        return timesOver(s, [this] { return games.scoresSent.size(); });
    }
};

// A signed-in player always has a ticket on its way or in hand: each game screen of the ranked
// mode takes its own, another mode takes none, and the next is asked for at once.
TEST_F(Ranked, EachRankedGameTakesATicketOfItsOwn) {
    signIn();
    ASSERT_EQ(games.ticketRequests.size(), 1u);
    EXPECT_EQ(games.ticketRequests[0], auth.heldToken());
    EXPECT_FALSE(dbm().takeTicket(LevelMode::VivarIzozi));
    EXPECT_EQ(dbm().currentGame().kind, GameTicket::Kind::Unranked);
    frames(2);
    EXPECT_EQ(games.ticketRequests.size(), 1u);  // the one in hand is kept

    for (const char* expected : {"ticket-1", "ticket-2"}) {
        const std::optional<wire::Ticket> t = dbm().takeTicket(LevelMode::VivureVorira);
        ASSERT_TRUE(t) << expected;
        EXPECT_EQ(t->ticket, expected);
        EXPECT_EQ(dbm().currentGame().kind, GameTicket::Kind::Ticketed);
        EXPECT_EQ(dbm().currentGame().ticket, expected);
        frames(4);
    }
    EXPECT_EQ(games.ticketsIssued.at(0).seed, 1000u);
    EXPECT_EQ(games.ticketRequests.size(), 3u);
}

// A game screen that opens before its ticket came plays on the game's own seed and is not
// ranked; played offline, signed out or with online features off it is kept here; a plain
// database server ranks nothing, so no game of it is told of.
TEST_F(Ranked, AGameWithoutATicketIsNotRankedAndSaysWhy) {
    const struct Case {
        const char* name;
        bool hold, connected, reachable, allowed, ranks;
        GameTicket::Kind kind;
    } cases[] = {
        {"ticket not back", true, true, true, true, true, GameTicket::Kind::NotReady},
        {"signed out", false, false, true, true, true, GameTicket::Kind::KeptHere},
        {"no network", false, true, false, true, true, GameTicket::Kind::KeptHere},
        {"online features off", false, true, true, false, true, GameTicket::Kind::KeptHere},
        {"plain database", false, true, true, true, false, GameTicket::Kind::Unranked},
    };
    signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        games.holdTickets = c.hold;
        dbm().takeTicket(LevelMode::VivureVorira);  // what was in hand goes
        gm->connected = c.connected;
        system.online = c.reachable;
        gm->allowToConnect = c.allowed;
        games.ranks = c.ranks;
        frames(2);
        EXPECT_FALSE(dbm().takeTicket(LevelMode::VivureVorira));
        EXPECT_EQ(dbm().currentGame().kind, c.kind);
        gm->connected = system.online = gm->allowToConnect = games.ranks = true;
        games.holdTickets = false;
        frames(2);
    }
    // signed in and online again, the next game has its ticket within a second
    seconds(1.2);
    EXPECT_TRUE(dbm().takeTicket(LevelMode::VivureVorira));
}

// A refused ticket request is asked again 5, 10, 20 s later; a ticket past half its life is
// never used and is replaced.
TEST_F(Ranked, TicketRequestsBackOffAndAStaleTicketIsReplaced) {
    games.ticketsFail = true;
    gm->allowToConnect = true;
    fb().Connect();
    const std::vector<double> asked = timesOver(40, [this] { return games.ticketRequests.size(); });
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_NEAR(asked[1] - asked[0], 5, 0.1);
    EXPECT_NEAR(asked[2] - asked[1], 10, 0.1);
    EXPECT_NEAR(asked[3] - asked[2], 20, 0.1);

    games.ticketsFail = false;
    games.ticketLife = 60;
    seconds(40);
    ASSERT_EQ(games.ticketsIssued.size(), 1u);
    seconds(30);  // past half of its life
    EXPECT_EQ(games.ticketsIssued.size(), 2u);
    const std::optional<wire::Ticket> t = dbm().takeTicket(LevelMode::VivureVorira);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ticket, "ticket-2");
}

// A new best played on a ticket goes with the player's token once its record is up, and its
// verdict is asked after until it is no longer pending; the game-over panel follows it. A game
// without a ticket never goes, and the same game never goes twice.
TEST_F(Ranked, ANewBestIsSentItsVerdictFollowedAndTheNoteShown) {
    signIn();
    const auto pending = FakeGamesClient::answer(Kind::Taken, Status::Pending);
    games.verdictAnswers = {pending, pending};
    newBest("", 30);
    EXPECT_TRUE(games.scoresSent.empty());
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "played without a ticket"));

    dbm().takeTicket(LevelMode::VivureVorira);
    const std::string bytes = keepBest("ticket-1", 40);
    gm->ff_highscore = 40;
    const ScoreStatus* status = statusCard();
    const auto shown = [&] { return Ranked::shown(*status); };
    gm->failed = true;
    upload(&DBManager::PostFFScoreRequest);
    ASSERT_EQ(games.scoresSent.size(), 1u);
    EXPECT_EQ(games.scoresSent[0].replay, bytes);
    EXPECT_EQ(games.scoresSent[0].idToken, auth.heldToken());
    // pending twice, then ranked: asked after 1 s, 2 s and 4 s
    EXPECT_EQ(shown(), "checking");
    seconds(3.2);
    EXPECT_EQ(games.verdictReads, (std::vector<std::string>{"score-1", "score-1"}));
    EXPECT_EQ(outbox().state(), State::Checking);
    seconds(4);
    EXPECT_EQ(games.verdictReads.size(), 3u);
    EXPECT_EQ(outbox().state(), State::Ranked);
    EXPECT_EQ(shown(), "ranked");
    replays->startPlayback(replay::Replay{}, [](LevelMode) {});
    frames(1);
    EXPECT_EQ(shown(), "");  // a game watched says nothing of the player's
    replays->stopPlayback();

    upload(&DBManager::PostFFScoreRequest);  // the settings screen sends the record again
    seconds(10);
    EXPECT_EQ(games.scoresSent.size(), 1u);
    EXPECT_EQ(games.verdictReads.size(), 3u);
}

// A verdict that came while no game-over panel was up is told on the next one, and only there.
TEST_F(Ranked, AVerdictNoPanelShowedIsToldOnTheNextGameOver) {
    signIn();
    dbm().takeTicket(LevelMode::VivureVorira);
    newBest("ticket-1", 40);
    seconds(3);
    ASSERT_EQ(outbox().state(), State::Ranked);
    const ScoreStatus* status = statusCard();
    for (const char* expected : {"ranked", ""}) {
        frames(4);
        ASSERT_TRUE(dbm().takeTicket(LevelMode::VivureVorira));
        gm->failed = true;  // a game that is no new best ends
        frames(2);
        EXPECT_EQ(shown(*status), expected);
        gm->failed = false;
        frames(1);
    }
}

// A cloud that hands out no tickets ranks games without one: the best game goes to it once.
TEST_F(Ranked, ACloudWithoutTicketsGetsTheBestGameWithoutOne) {
    games.noTickets = true;
    signIn();
    EXPECT_FALSE(dbm().takeTicket(LevelMode::VivureVorira));
    EXPECT_EQ(dbm().currentGame().kind, GameTicket::Kind::Untracked);
    newBest("", 30);
    ASSERT_EQ(games.scoresSent.size(), 1u);
    seconds(5);
    upload(&DBManager::PostFFScoreRequest);
    EXPECT_EQ(games.scoresSent.size(), 1u);
    EXPECT_EQ(games.ticketRequests.size(), 1u);  // asked again only minutes later
}

// Busy (429, 503) or silent, the service gets the game again after 5, 10, 20 s; a token it
// refused is renewed first; a refusal ends it all.
TEST_F(Ranked, ABusyServiceGetsTheGameAgainWithGrowingWaitsUntilItRefusesIt) {
    signIn();
    games.sendAnswers = {
        FakeGamesClient::answer(Kind::Later), FakeGamesClient::answer(Kind::Later),
        FakeGamesClient::answer(Kind::Unauthorized),
        FakeGamesClient::answer(Kind::Refused, Status::Refused, "the ticket was used before")};
    const int tokensBefore = auth.tokensIssued;
    keepBest("ticket-9", 40);
    gm->ff_highscore = 40;
    startUpload();
    const std::vector<double> sent = sendsOver(80);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_NEAR(sent[1] - sent[0], 5, 0.1);
    EXPECT_NEAR(sent[2] - sent[1], 10, 0.1);
    EXPECT_NEAR(sent[3] - sent[2], 20, 0.1);
    EXPECT_TRUE(games.verdictReads.empty());
    EXPECT_GT(auth.tokensIssued, tokensBefore);  // renewed after the 401
    EXPECT_NE(games.scoresSent[2].idToken, auth.heldToken());
    EXPECT_EQ(games.scoresSent[3].idToken, auth.heldToken());
    EXPECT_EQ(outbox().state(), State::Refused);
    EXPECT_EQ(outbox().reason(), "the ticket was used before");
    EXPECT_TRUE(sendsOver(700).empty());
}

// What a run left unsent is sent by the next one, once its player is signed in again; a
// verdict it was waiting for is asked for again. Another player signed in sends nothing of it.
TEST_F(Ranked, AGameLeftUnsentGoesAgainAfterARestart) {
    signIn();
    const std::string account = fb().userID;
    const std::string file = folder.root() + "/" + ScoreOutbox::kFile;
    const double now = engine.time().realTime();
    {
        ScoreOutbox before;
        before.load(folder.root());
        before.submit("the game's bytes", account, "ticket-5", 40);
        games.sendAnswers = {FakeGamesClient::answer(Kind::Later)};
        before.keep(engine, account, now);
        frames(2);
        EXPECT_EQ(before.state(), State::Waiting);
    }  // the program ends; what waits to be written is written
    {
        ScoreOutbox after;
        after.load(folder.root());
        EXPECT_EQ(after.state(), State::Waiting);
        EXPECT_EQ(after.ticket(), "ticket-5");
        after.keep(engine, "someone else", now + 1000);
        frames(2);
        EXPECT_EQ(games.scoresSent.size(), 1u);
        games.sendAnswers = {FakeGamesClient::answer(Kind::Taken, Status::Pending)};
        after.keep(engine, account, now + 1000);
        frames(2);
        ASSERT_EQ(games.scoresSent.size(), 2u);
        EXPECT_EQ(games.scoresSent[1].replay, "the game's bytes");
        EXPECT_EQ(after.state(), State::Checking);
    }
    {
        ScoreOutbox third;  // and once more, while its verdict is awaited
        third.load(folder.root());
        EXPECT_EQ(third.state(), State::Checking);
        third.keep(engine, account, now + 2000);
        frames(2);
        EXPECT_EQ(games.verdictReads, (std::vector<std::string>{"score-1"}));
        EXPECT_EQ(third.state(), State::Ranked);
    }
    ScoreOutbox done;
    done.load(folder.root());
    EXPECT_EQ(done.state(), State::Empty);
    done.submit("the game's bytes", account, "ticket-5", 40);  // never twice
    EXPECT_EQ(done.state(), State::Empty);

    // a verdict the service no longer keeps is asked after no more, and the game not sent again
    done.submit("a later game", account, "ticket-6", 50);
    games.sendAnswers = {FakeGamesClient::answer(Kind::Taken, Status::Pending)};
    games.verdictAnswers = {FakeGamesClient::answer(Kind::Forgotten)};
    for (double t : {3000, 3002, 3004, 3100}) {
        done.keep(engine, account, now + t);
        frames(2);
    }
    EXPECT_EQ(games.scoresSent.size(), 3u);
    EXPECT_EQ(games.verdictReads.size(), 2u);
    EXPECT_EQ(done.state(), State::Empty);

    for (const std::string& broken :
         {std::string("not json"), std::string(R"({"pending":{"account":"a","ticket":"t"}})"),
          std::string(2 * wire::replay::kMaxFileBytes + 1, ' ')}) {
        ASSERT_TRUE(eng::writeFileAtomic(file, broken));
        ScoreOutbox left;
        left.load(folder.root());
        EXPECT_EQ(left.state(), State::Empty) << broken.substr(0, 40);
    }
}

// The service's reasons come to the player as a few plain notes.
TEST(ScoreNotes, TheServicesReasonsBecomeAFewPlainNotes) {
    const std::pair<const char*, const char*> reasons[] = {
        {"the game was played without a ticket from this cloud, so it is not ranked",
         "refusedSignedOut"},
        {"the game's ticket is not one this cloud handed out", "refusedOther"},
        {"the game was played on another player's ticket", "refusedTwice"},
        {"the game's ticket was used before: a game ranks once", "refusedTwice"},
        {"the game was not played from its ticket's seed", "refusedCheck"},
        {"the game took longer than the time since its ticket was handed out", "refusedFast"},
        {"the replay has no ticket", "refusedSignedOut"},
        {"the ticket is another account's", "refusedTwice"},
        {"the ticket was used before", "refusedTwice"},
        {"the replay is another player's game", "refusedTwice"},
        {"the seed is not the ticket's", "refusedCheck"},
        {"the ticket has expired", "refusedLate"},
        {"the game is longer than its ticket's age", "refusedFast"},
        {"no game can have this start: 500 lucky amulets", "refusedCheck"},
        {"the replay does not play to its recorded score: it played 10", "refusedCheck"},
        {"Zureza Zozezi is only played at its own difficulty", "refusedCheck"},
        {"the game was played on version 0.9, which this cloud does not play", "refusedVersion"},
        {"this mode has no leaderboard", "refusedOther"},
        {"", "refusedOther"},
    };
    for (const auto& [reason, note] : reasons)
        EXPECT_EQ(ScoreStatus::refusalNote(reason), note) << reason;
}

}  // namespace
}  // namespace game::online
