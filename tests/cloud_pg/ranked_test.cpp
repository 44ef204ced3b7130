// Three yumbler-cloud servers on one PostgreSQL database, each with its own copy of the ranked
// board: a score ranked through the database is on the very next read of every server.
#include <gtest/gtest.h>

#include "cloud/clock.h"
#include "cloud/postgres/pg_store.h"
#include "tests/cloud/ranked_board.h"
#include "tests/cloud_pg/player.h"
#include "tests/cloud_pg/require_cluster.h"

namespace {

using cloudtest::Board;
using cloudtest::BoardRow;

// Reads at most the first 20 rows of one period's board. A wrong status is recorded without ending
// the test, and a body that is not JSON parses to a discarded value instead of throwing.
std::optional<Board> top(const std::string& url, const std::string& period = "all") {
    const pgtest::Answer a =
        pgtest::send(url, "GET", "/games/v1/leaderboard?offset=0&limit=20&period=" + period);
    EXPECT_EQ(a.status, 200) << a.body;
    return cloudtest::rankedBoard(pgtest::json::parse(a.body, nullptr, false));
}

TEST(RankedOnManyServers, AScoreRankedThroughOneIsOnTheNextReadOfEveryOther) {
    pgtest::Cluster cluster(3);
    REQUIRE_CLUSTER(cluster);
    std::string error;
    // The scores are written straight to the shared database through this store, so no server
    // learns of them from a request it handled itself.
    std::unique_ptr<cloud::Store> store = cloud::openPostgresStore({cluster.store(), 4}, error);
    ASSERT_TRUE(store) << error;
    for (const std::string& url : cluster.urls()) EXPECT_EQ(top(url)->listed, 0);

    store->rankScore({"u1", "Ann", 70, true}, 0);
    for (const std::string& url : cluster.urls()) {
        EXPECT_EQ(top(url)->rows, (std::vector<BoardRow>{{1, "u1", "Ann", 70}})) << url;
    }
    // each server has loaded its board: the next changes come through the change feed
    store->rankScore({"u2", "Bob", 90, true}, 0);
    // Ann's 95 would beat Bob's 90, so finding Bob alone at rank 1 shows that false takes her off
    // the board, her earlier 70 included.
    store->rankScore({"u1", "Ann", 95, false}, 0);
    for (const std::string& url : cluster.urls()) {
        const Board board = *top(url);
        EXPECT_EQ(board.rows, (std::vector<BoardRow>{{1, "u2", "Bob", 90}})) << url;
        EXPECT_EQ(board.listed, 1) << url;
    }
}

TEST(RankedOnManyServers, EveryServerAnswersTheSameDayAndWeekWithTiesSharingARank) {
    pgtest::Cluster cluster(3);
    REQUIRE_CLUSTER(cluster);
    std::string error;
    std::unique_ptr<cloud::Store> store = cloud::openPostgresStore({cluster.store(), 4}, error);
    ASSERT_TRUE(store) << error;
    const std::int64_t now = cloud::systemSeconds();
    store->rankScore({"u1", "Ann", 70, true, now}, 0);
    // Eight days back lies outside both the day and the week, so Bob's 90, the highest score, may
    // appear only on the all-time board.
    store->rankScore({"u2", "Bob", 90, true, now - 8 * cloud::kDaySeconds}, 0);  // weeks ago
    store->rankScore({"u3", "Cy", 70, true, now}, 0);
    // The comparison is order-sensitive: equal scores share rank 1, with u1 before u3. On the
    // all-time board Bob takes rank 1 and the same pair shares rank 2.
    const std::vector<BoardRow> today{{1, "u1", "Ann", 70}, {1, "u3", "Cy", 70}};
    for (const std::string& url : cluster.urls()) {
        EXPECT_EQ(top(url, "day")->rows, today) << url;
        EXPECT_EQ(top(url, "week")->rows, today) << url;
        EXPECT_EQ(top(url)->rows,
                  (std::vector<BoardRow>{
                      {1, "u2", "Bob", 90}, {2, "u1", "Ann", 70}, {2, "u3", "Cy", 70}}))
            << url;
    }
}

}  // namespace
