// Ranked games need a ticket: a game ranks only when its sender played it on an unused ticket
// of their own, within the ticket's time, from a start a game of this version can have.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/tickets.h"
#include "tests/cloud/cloud_fixture.h"
#include "tests/cloud/replays.h"

namespace cloudtest {
namespace {

class TicketTest : public CloudTest {
  protected:
    void SetUp() override {
        // a verifier that never ranks anything: these games are judged before they are played
        const std::string program = dir.file("verifier");
        std::ofstream(program) << "#!/bin/sh\nexit 3\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        verifier = program;
        CloudTest::SetUp();
    }
    void start(const cloud::RateLimits& limits) {
        server.reset();
        CloudTest::start(16, limits);
    }
    Reply send(const Player& p, const std::string& replay) {
        return call("POST", "/games/v1/scores", replay, {"Authorization: Bearer " + p.token});
    }
};

using TicketTestOnEachStore = OnEachStore<TicketTest>;

TEST_P(TicketTestOnEachStore, AGameRanksOnlyOnAnUnusedTicketOfItsSender) {
    const Player ann = signIn(server->port(), 1), bob = signIn(server->port(), 2);
    const wire::Ticket annTicket = ticketFor(server->port(), ann.token);
    const wire::Ticket bobTicket = ticketFor(server->port(), bob.token);
    ASSERT_FALSE(annTicket.ticket.empty());
    EXPECT_NE(annTicket.seed, bobTicket.seed);
    EXPECT_EQ(annTicket.issuedAt, now.load());
    EXPECT_GT(annTicket.expiresAt, annTicket.issuedAt);

    const auto on = [&](const wire::Ticket& t) { return freshStart(ann.uid, t); };
    const auto with = [&](auto change) {
        wire::replay::Start s = on(annTicket);
        change(s);
        return replayFile(s, 500);
    };
    wire::Ticket unknown = annTicket;
    unknown.ticket = "nosuchticket";
    const struct {
        const char* name;
        std::string replay;
        const char* reason;
    } refused[] = {
        {"no ticket", replayFile(on({}), 500), "without a ticket"},
        {"unknown ticket", replayFile(on(unknown), 500), "not one this cloud handed out"},
        {"another player's ticket", replayFile(on(bobTicket), 500), "another player's ticket"},
        {"another seed", with([](auto& s) { s.seed ^= 1; }), "seed"},
        {"longer than the ticket's age", replayFile(on(annTicket), 500, 30), "longer"},
        {"items over the caps", with([](auto& s) { s.yumblerFruits = 500; }), "items"},
        {"another difficulty", with([](auto& s) { s.difficulty = 2; }), "difficulty"},
        {"a score level", with([](auto& s) { s.scoreLevel = 40; }), "score level"},
        {"a drop-mix band", with([](auto& s) { s.bands = 4; }), "score level"},
        {"a drop interval", with([](auto& s) { s.minTime = s.maxTime = 9; }), "drop interval"},
        {"a time scale", with([](auto& s) { s.timeScale = 0.5; }), "speed"},
        {"another version", with([](auto& s) { s.gameVersion = "0.0.1"; }), "version"},
    };
    now += 20;
    for (const auto& c : refused) {
        const Reply r = send(ann, c.replay);
        EXPECT_EQ(r.status, 422) << c.name << ": " << r.body;
        EXPECT_NE(r.body.find(c.reason), std::string::npos) << c.name << ": " << r.body;
    }
    // none of them used the ticket: the honest game on it is taken, once
    const std::string honest = replayFile(on(annTicket), 500, 18);
    EXPECT_EQ(send(ann, honest).status, 202);
    now += 60;  // after the player's game in flight
    const Reply again = send(ann, honest);
    EXPECT_EQ(again.status, 422);
    EXPECT_NE(again.body.find("used before"), std::string::npos) << again.body;
    // a thief who rewrites the player id sends another player's game on another's ticket
    wire::replay::Start stolen = on(annTicket);
    stolen.playerId = bob.uid;
    EXPECT_EQ(send(bob, replayFile(stolen, 500)).status, 422);

    // a ticket kept past its day is good for nothing
    const wire::Ticket late = ticketFor(server->port(), ann.token);
    now += cloud::kTicketSeconds;
    const Reply expired = call("POST", "/games/v1/scores", replayFile(on(late), 500),
                               {"Authorization: Bearer " + token(ann.uid)});
    EXPECT_EQ(expired.status, 422);
    EXPECT_NE(expired.body.find("expired"), std::string::npos) << expired.body;
}

ON_EACH_STORE(TicketTestOnEachStore);

TEST_F(TicketTest, TicketsNeedASignedInPlayerAndComeAtABoundedRate) {
    EXPECT_EQ(call("POST", "/games/v1/tickets").status, 401);
    EXPECT_EQ(call("GET", "/games/v1/tickets", "", {"Authorization: Bearer " + token("u")}).status,
              405);
    start({.ticketsPerAccount = {3, 600}});
    const Player ann = signIn(server->port(), 1);
    const std::vector<std::string> auth = {"Authorization: Bearer " + ann.token};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call("POST", "/games/v1/tickets", "", auth).status, 200);
    const Reply limited = call("POST", "/games/v1/tickets", "", auth);
    EXPECT_EQ(limited.status, 429) << limited.body;
}

}  // namespace
}  // namespace cloudtest
