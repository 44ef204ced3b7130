// The games service's ranked board against the whole "ff_highscore" node on each store: the
// same rows, own row and ranks from 10,000 random players with ties, before and after many of
// them change; and the read's refusals.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "cloud/postgres/pg_store.h"
#include "cloud_fixture.h"
#include "ranked_board.h"

namespace cloudtest {
namespace {

// Compares two ways of getting the same leaderboard, on each store: the board computed here from
// the full set of stored records, and the page the running server returns over HTTP. Tests write
// through a second store handle on the server's data, or through the server itself where the
// record route is under test, then read back with ranked(). A full comparison needs both a record
// and a ranked score for each player, which seed() writes before expectSameBoards() runs. The
// player list held by the test must change in step with the store.
class LeaderboardTest : public OnEachStore<CloudTest> {
  protected:
    // A second handle on the server's data, as the step that ranks played scores has.
    std::unique_ptr<cloud::Store> sideStore() {
        std::string error;
        // A set database means the Postgres run; otherwise this opens the same SQLite file that
        // the server has under its data folder.
        std::unique_ptr<cloud::Store> store =
            database ? cloud::openPostgresStore({.conninfo = database->store()}, error)
                     : cloud::openSqliteStore(
                           {.file = dir.file("data") + "/cloud.db", .durable = false}, error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    // Writes each player's record and ranks its score, from several threads.
    static void seed(cloud::Store& store, const std::vector<cloud::Store::Ranked>& players) {
        std::vector<std::thread> threads;
        constexpr size_t kThreads = 8;
        for (size_t t = 0; t < kThreads; ++t) {
            // The index t is captured by value because the loop changes it while threads run.
            // Thread t takes players t, t+8, t+16 and so on (thread 3: 3, 11, 19), so no entry is
            // handled twice.
            threads.emplace_back([&, t] {
                for (size_t i = t; i < players.size(); i += kThreads) {
                    const std::string record = recordOf(players[i]).dump();
                    // The callback ignores what is stored and returns the new text, so this
                    // replaces the record whole. The whole-node board is computed from this
                    // record, the ranked one from the score ranked next.
                    store.updateChild("ff_highscore", players[i].userId,
                                      [&](const auto&) { return record; });
                    store.rankScore(players[i]);
                }
            });
        }
        // The threads hold references to the store, the players and this frame, so they must end
        // before the function returns.
        for (auto& t : threads) t.join();
    }

    // The whole node as the store holds it. The server's own whole-node answer is kept until
    // the server writes under the node, and these tests write beside it, as nothing does in play.
    json wholeNode() {
        json node = json::object();
        sideStore()->children("ff_highscore", [&](std::string_view key, std::string_view text) {
            node[std::string(key)] = json::parse(text);
        });
        return node;
    }

    // An empty me sends no Authorization header, which reads the board as an anonymous caller.
    std::optional<Board> ranked(const std::string& me, std::int64_t offset, std::int64_t limit) {
        std::vector<std::string> headers;
        if (!me.empty()) headers.push_back("Authorization: Bearer " + token(me));
        const Reply r = call("GET",
                             "/games/v1/leaderboard?offset=" + std::to_string(offset) +
                                 "&limit=" + std::to_string(limit),
                             "", headers);
        EXPECT_EQ(r.status, 200) << r.body;
        return rankedBoard(r.parsed());
    }

    // Both boards for several players and pages, the own player listed, unlisted and absent.
    void expectSameBoards(const std::vector<cloud::Store::Ranked>& players, std::mt19937& random) {
        const json node = wholeNode();
        // Equal sizes show that no two entries share a user id, since a repeated id would leave
        // one record for two players.
        ASSERT_EQ(node.size(), players.size());
        // The list must hold at least one unlisted player, because the search result is
        // dereferenced directly.
        const std::string unlisted =
            std::find_if(players.begin(), players.end(), [](auto& p) { return !p.listed; })->userId;
        const std::string top = wholeNodeBoard(node, "", 0, 1).rows.at(0).id;
        for (const std::string& me : {players[random() % players.size()].userId, unlisted, top,
                                      std::string("nobody"), std::string()}) {
            // Each reader gets the first page and one random page starting between 0 and 5999, so
            // own rows are compared both on and off the page.
            for (const std::int64_t offset : {std::int64_t(0), std::int64_t(random() % 6000)}) {
                SCOPED_TRACE("me " + me + ", offset " + std::to_string(offset));
                EXPECT_EQ(ranked(me, offset, 20), wholeNodeBoard(node, me, offset, 20));
            }
        }
    }
};

TEST_P(LeaderboardTest, RankedReadGivesTheWholeNodeBoardTiesAndUnlistedPlayersIncluded) {
    // A fixed seed gives the same sequence each run, so a failing comparison can be repeated.
    std::mt19937 random(19);
    std::vector<cloud::Store::Ranked> players = randomPlayers(10000, random);
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    seed(*store, players);
    // This also reads the board through the server once, so the changes below meet a board that is
    // already in use.
    expectSameBoards(players, random);

    // after the board was loaded: raised scores, new names, listings switched, new players
    std::set<size_t> picked;
    while (picked.size() < 2000) picked.insert(random() % players.size());
    std::vector<cloud::Store::Ranked> changed;
    // The set holds distinct indices, so each picked player is in the changed list once. Two
    // entries for one player could be written by different threads in either order.
    for (size_t i : picked) {
        // A reference, so the expected list changes together with what is written to the store.
        cloud::Store::Ranked& p = players[i];
        // Adds 0 to 490 and never lowers a score: ranking keeps the higher score while the record
        // would take the lower one, and the two boards would differ.
        p.score += std::int64_t(random() % 50) * 10;
        if (random() % 2) p.name = "Renamed " + std::to_string(random() % 50);
        if (random() % 4 == 0) p.listed = !p.listed;
        changed.push_back(p);
    }
    std::vector<cloud::Store::Ranked> joined = randomPlayers(1500, random);
    changed.insert(changed.end(), joined.begin(), joined.end());
    players.insert(players.end(), joined.begin(), joined.end());
    seed(*store, changed);
    expectSameBoards(players, random);
}

TEST_P(LeaderboardTest, AScoreLowerThanTheRankedOneLeavesTheScoreButTakesTheNameAndListing) {
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    store->rankScore({"u1", "Ann", 500, true});
    store->rankScore({"u2", "Bob", 300, true});
    // Reading before the change makes sure that the later update reaches a board the server has
    // already served.
    EXPECT_EQ(ranked("u1", 0, 20)->rows.size(), 2u);
    store->rankScore({"u1", "Annie", 100, false});
    const Board board = *ranked("u1", 0, 20);
    EXPECT_EQ(board.rows, (std::vector<BoardRow>{{1, "u2", "Bob", 300}}));
    // An unlisted player still gets an own row, ranked by the kept 500 against listed players.
    // Nobody listed is above 500, so the rank is 1, the same as Bob's.
    EXPECT_EQ(board.me, (BoardRow{1, "", "Annie", 500}));
    EXPECT_EQ(board.listed, 1);
}

TEST_P(LeaderboardTest, ARecordWriteRenamesOrUnlistsARankedPlayerButNeverRaisesTheScore) {
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    store->rankScore({"u1", "Ann", 500, true});
    store->rankScore({"u2", "Bob", 300, true});
    const auto record = [&](const std::string& uid) {
        return "/ff_highscore/" + uid + ".json?auth=" + token(uid);
    };
    // Writes through the server's record route, not the store handle, so the route itself has to
    // carry the name and listing over to the board.
    const auto put = [&](const std::string& uid, const std::string& name, int score, bool listed) {
        EXPECT_EQ(call("PUT", record(uid), recordOf({uid, name, score, listed}).dump()).status,
                  200);
    };

    put("u1", "Annie", 999999, false);  // a claimed score is not a played one
    Board board = *ranked("u1", 0, 20);
    EXPECT_EQ(board.rows, (std::vector<BoardRow>{{1, "u2", "Bob", 300}}));
    EXPECT_EQ(board.me, (BoardRow{1, "", "Annie", 500}));

    // Lists the player again with a record score of 100; the board below still shows the ranked
    // 500.
    put("u1", "Ann", 100, true);
    // The patch carries the name alone, and the listing set just before has to survive it.
    EXPECT_EQ(call("PATCH", record("u1"), R"({"username":"Anna"})").status, 200);
    EXPECT_EQ(ranked("", 0, 20)->rows,
              (std::vector<BoardRow>{{1, "u1", "Anna", 500}, {2, "u2", "Bob", 300}}));

    EXPECT_EQ(call("DELETE", record("u1")).status, 200);
    EXPECT_EQ(ranked("", 0, 20)->rows, (std::vector<BoardRow>{{1, "u2", "Bob", 300}}));

    put("u3", "Cy", 700, true);  // a record alone ranks nobody
    board = *ranked("u3", 0, 20);
    EXPECT_EQ(board.listed, 1);
    EXPECT_FALSE(board.me);
}

TEST_P(LeaderboardTest, AnEmptyBoardAndRefusedQueries) {
    const Reply empty = call("GET", "/games/v1/leaderboard");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.parsed(), json::parse(R"({"entries":[],"listed":0,"me":null})"));

    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    // Scores run from 0 to 149, so p149 leads and p0 comes last.
    for (int i = 0; i < 150; ++i) store->rankScore({"p" + std::to_string(i), "P", i, true});
    EXPECT_EQ(ranked("", 0, 1000)->rows.size(), 100u);  // a page holds at most 100
    // Skipping 149 of 150 rows leaves p0 at rank 150: ranks count from the top of the board, not
    // of the page, and a score of 0 is still listed.
    EXPECT_EQ(ranked("", 149, 20)->rows, (std::vector<BoardRow>{{150, "p0", "P", 0}}));
    // An offset past the end, here too large for 32 bits, gives an empty page and not an error.
    EXPECT_TRUE(ranked("", 99999999999, 20)->rows.empty());

    struct Case {
        const char* target;
        const char* method;
        std::vector<std::string> headers;
        int status;
    };
    const Case cases[] = {
        {"/games/v1/leaderboard?offset=-1", "GET", {}, 400},
        {"/games/v1/leaderboard?limit=ten", "GET", {}, 400},
        {"/games/v1/leaderboard?offset=1.5", "GET", {}, 400},
        {"/games/v1/leaderboard", "POST", {}, 405},
        {"/games/v1/leaderboard", "GET", {"Authorization: Bearer not-a-token"}, 401},
        {"/games/v1/leaderboard", "GET", {"Authorization: Basic dTpw"}, 401},
    };
    // Reading without a token is allowed, yet a header that holds a bad token or another scheme
    // gets 401 and is not treated as anonymous.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        EXPECT_EQ(call(c.method, c.target, "", c.headers).status, c.status);
    }
}

ON_EACH_STORE(LeaderboardTest);

}  // namespace
}  // namespace cloudtest
