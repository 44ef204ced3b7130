// The cloud merges and the leaderboard read.
#include <gtest/gtest.h>

#include <climits>

#include "tests/game/online/online_fixture.h"

namespace game::online {
namespace {

using Fault = svc::testing::FakeDatabaseClient::Fault;
using nlohmann::json;

// Builds a cloud inventory with the same five keys that PostItemsRequest uploads. The id inside
// the record defaults to the player that signIn() signs in.
json items(int coins, int yumbler, int cruncher, int amulets, const std::string& id = "user-1") {
    return {{"userID", id},
            {"coins", coins},
            {"yumblerFruits", yumbler},
            {"cruncherFruits", cruncher},
            {"luckyAmulets", amulets}};
}

// The arrays share one order, so index 1 is the Yumbler count in all three. The name becomes the
// end of the test's name and has to be unique within the suite.
struct MergeCase {
    const char* name;
    int local[4];  // coins, Yumbler fruits, Doredero fruits, lucky amulets
    int cloud[4];
    int expected[4];
};

struct ItemMerge : Online, ::testing::WithParamInterface<MergeCase> {};

TEST_P(ItemMerge, CloudCountsAreAddedOnceWithinTheShopsCaps) {
    const MergeCase& c = GetParam();
    gm->rewardedCoins = c.local[0];
    gm->yumblerFruits = c.local[1];
    gm->cruncherFruits = c.local[2];
    gm->itemAmulet = c.local[3];
    // Must be in place before signIn(), because the merge happens during the sign-in.
    db.tree["items"]["user-1"] = items(c.cloud[0], c.cloud[1], c.cloud[2], c.cloud[3]);
    for (int signIns = 0; signIns < 2; ++signIns) {  // the second sign-in merges nothing again
        signIn();
        // In "Adds" a repeated merge of the same record would turn 150 coins into 200, so the
        // second pass fails if the merge is not remembered.
        EXPECT_EQ(gm->rewardedCoins, c.expected[0]);
        EXPECT_EQ(gm->yumblerFruits, c.expected[1]);
        EXPECT_EQ(gm->cruncherFruits, c.expected[2]);
        EXPECT_EQ(gm->itemAmulet, c.expected[3]);
    }
    EXPECT_TRUE(gm->itemsLoaded);
    EXPECT_EQ(saved().RewardedCoins(), c.expected[0]);
}

// "Adds" gives 100 + 50 = 150 coins, while 3 + 4 = 7 Yumbler fruits stop at 5. In "OneDoredero" 1
// + 1 stays 1. In "CoinsSaturate" the sum would pass INT_MAX by 5 and stays at INT_MAX, and 3 + 3
// amulets stay 3.
INSTANTIATE_TEST_SUITE_P(
    , ItemMerge,
    ::testing::Values(
        MergeCase{"Adds", {100, 3, 0, 1}, {50, 4, 1, 1}, {150, 5, 1, 2}},
        MergeCase{"OneDoredero", {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}},
        MergeCase{"CoinsSaturate", {INT_MAX - 5, 0, 0, 3}, {10, 0, 0, 3}, {INT_MAX, 0, 0, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Online, OnlyThePlayersOwnInventoryIsRead) {
    signIn();
    // A read of the whole "items" node would have a path of one element and fail the comparison,
    // so other players' inventories cannot be fetched unnoticed.
    for (const auto& call : db.calls)
        if (call.method == "GET" && call.path.front() == "items") {
            EXPECT_EQ(call.path, (svc::NodePath{"items", "user-1"}));
        }
    EXPECT_EQ(db.count("GET"), 2u);  // the own inventory and the scores
}

TEST_F(Online, NoCloudInventoryStillOpensTheUploadsSoTheNextOneCreatesIt) {
    // The fake cloud holds no inventory for this player. A missing record still counts as a
    // finished merge, in contrast to one that cannot be parsed or read.
    gm->rewardedCoins = 7;
    signIn();
    EXPECT_EQ(gm->rewardedCoins, 7);
    EXPECT_TRUE(gm->itemsLoaded);
    EXPECT_TRUE(saved().ItemLoaded());
}

TEST_F(Online, AnInventoryThatDoesNotParseMergesNothingAndKeepsTheUploadsShut) {
    gm->rewardedCoins = 10;
    db.tree["items"]["user-1"] = items(50, 1, 0, 0);
    // Only this one count is bad. The 50 coins beside it are readable, yet the local 10 must not
    // move: a record is merged whole or not at all.
    db.tree["items"]["user-1"]["luckyAmulets"] = "many";
    signIn();
    EXPECT_EQ(gm->rewardedCoins, 10);
    EXPECT_FALSE(gm->itemsLoaded);
}

TEST_F(Online, AFailedInventoryReadLeavesItForTheNextSignIn) {
    db.failNext("GET", {Fault::Kind::Error, "HTTP 500"});  // the inventory is read first
    signIn();
    EXPECT_FALSE(gm->itemsLoaded);
    // The fault is spent on the first read; the scores are still fetched and merged, so one
    // failure does not hold up the other.
    EXPECT_TRUE(gm->ffScoresLoaded);
}

TEST_F(Online, TheHigherOfTheLocalAndTheCloudBestScoreWins) {
    // The other player's 900 is there to be ignored: the result is the higher of 300 and the
    // player's own 500.
    db.tree["ff_highscore"]["user-1"] = scoreRecord("user-1", "Player", 500, true);
    db.tree["ff_highscore"]["user-2"] = scoreRecord("user-2", "Other", 900, true);
    gm->ff_highscore = 300;
    signIn();
    EXPECT_EQ(gm->ff_highscore, 500);
    EXPECT_TRUE(gm->ffScoresLoaded);
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "Data 1 Loaded Successfully"));
}

TEST_F(Online, AFailedScoreReadIsLoggedAndKeepsScoreUploadsShut) {
    // Each failNext covers one GET, so two are queued in the order in which the sign-in reads.
    db.failNext("GET");  // the inventory
    db.failNext("GET");  // the scores
    signIn();
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "Failed To Load Data"));
    EXPECT_FALSE(gm->ffScoresLoaded);
    EXPECT_FALSE(saved().FFScoresLoaded());
}

TEST_F(Online, TheLoadingOverlayShowsInTheLanguageForAboutTwoSeconds) {
    gm->language = kArabic;
    gm->allowToConnect = true;
    // Connects directly instead of through signIn(), after which the overlay has already gone, so
    // that it can be caught while it shows.
    fb().Connect();
    seconds(1);
    EXPECT_EQ(overlay(), "ar_appear");
    // The two looks are taken at one and at three seconds, on either side of the overlay's end,
    // without pinning the exact frame.
    seconds(2);
    EXPECT_EQ(overlay(), "disappear");
}

TEST_F(Online, WithBothMergesDoneLoadingReadsNothingButStillEndsTheOverlay) {
    // Both flags have to be set: each one left false would let its own read go out.
    gm->itemsLoaded = gm->ffScoresLoaded = true;
    signIn();
    EXPECT_EQ(db.count("GET"), 0u);
    EXPECT_EQ(overlay(), "disappear");
}

struct Leaderboard : Online {
    // The sign-in does a scores read of its own, here on an empty cloud. Clearing the log
    // afterwards keeps those lines from satisfying a test's checks.
    void SetUp() override {
        Online::SetUp();
        signIn();
        log.clear();
    }
    std::vector<std::pair<std::string, int>> listed() const {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& e : dbm().sortedList()) out.emplace_back(e.playerName, e.score);
        return out;
    }
};

TEST_F(Leaderboard, TheReadIsSortedHighestFirstKeepingTheOrderOfEqualScores) {
    // The json object iterates by key, so Ann is read before Cy and their tie at 10 must keep that
    // order. The last record holds its score and flag as strings, which have to be accepted too.
    db.tree["ff_highscore"] = {
        {"a", scoreRecord("a", "Ann", 10, true)},
        {"b", scoreRecord("b", "Ben", 30, false)},
        {"c", scoreRecord("c", "Cy", 10, true)},
        {"d", {{"userID", "d"}, {"username", "Di"}, {"highscore", "40"}, {"postData", "True"}}}};
    dbm().RetriveFFScores();
    // Starting a read lowers the flag at once; only then does a later true mean that this read has
    // ended.
    EXPECT_FALSE(dbm().isLoaded);
    frames(3);
    ASSERT_TRUE(dbm().isLoaded);
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, int>>{
                            {"Di", 40}, {"Ben", 30}, {"Ann", 10}, {"Cy", 10}}));
    // Index 1 is Ben after sorting. A player with postData false stays in the list and carries the
    // flag along.
    EXPECT_FALSE(dbm().sortedList()[1].postData);
    for (const char* line : {"Clicked", "Data 1 Loaded Successfully", "4", "result more than one",
                             "Ann:10", "Ann / 10", "______ Scores List ______"})
        EXPECT_TRUE(log.contains(eng::LogLevel::Info, line)) << line;
}

TEST_F(Leaderboard, AnEmptyNodeEndsWithAnEmptyList) {
    dbm().RetriveFFScores();
    frames(3);
    EXPECT_TRUE(dbm().isLoaded);
    EXPECT_TRUE(dbm().sortedList().empty());
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "No result"));
}

// Two reads under way at once both add to the entries: the second answer's come after the
// first's, equal scores in the order read; a later read starts afresh.
TEST_F(Leaderboard, TwoReadsUnderWayAtOnceGatherBothAnswers) {
    // The entries gather as Ann, Ben, Cy, Ann, Ben, Cy. A stable sort moves both Bens to the front
    // and leaves the tens as Ann, Cy, Ann, Cy; nothing is merged by id.
    db.tree["ff_highscore"] = {{"a", scoreRecord("a", "Ann", 10, true)},
                               {"b", scoreRecord("b", "Ben", 30, true)},
                               {"c", scoreRecord("c", "Cy", 10, true)}};
    dbm().RetriveFFScores();
    dbm().RetriveFFScores();
    frames(3);
    ASSERT_TRUE(dbm().isLoaded);
    EXPECT_EQ(listed(),
              (std::vector<std::pair<std::string, int>>{
                  {"Ben", 30}, {"Ben", 30}, {"Ann", 10}, {"Cy", 10}, {"Ann", 10}, {"Cy", 10}}));
    // With no other read under way the entries are dropped first, so the result is three and not
    // nine.
    dbm().RetriveFFScores();
    frames(3);
    EXPECT_EQ(listed().size(), 3u);
}

TEST_F(Leaderboard, AFailedReadKeepsThePreviousList) {
    db.tree["ff_highscore"]["a"] = scoreRecord("a", "Ann", 10, true);
    // This first read has to succeed, or there would be no previous list for the failed one to
    // keep.
    dbm().RetriveFFScores();
    frames(3);
    db.failNext("GET");
    dbm().RetriveFFScores();
    frames(3);
    // An error answer does end the read, unlike a cancelled read or a child that does not parse,
    // both of which leave the flag false.
    EXPECT_TRUE(dbm().isLoaded);
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "Failed To Load Data"));
    EXPECT_EQ(listed().size(), 1u);
}

struct BadChild {
    const char* name;
    json child;
};

struct BrokenLeaderboard : Leaderboard, ::testing::WithParamInterface<BadChild> {};

TEST_P(BrokenLeaderboard, AChildThatDoesNotParseNeverEndsTheRead) {
    // A sound record stands beside the broken one, to show that a single bad child holds up the
    // whole read.
    db.tree["ff_highscore"]["a"] = scoreRecord("a", "Ann", 10, true);
    db.tree["ff_highscore"]["b"] = GetParam().child;
    dbm().RetriveFFScores();
    // Two frames more than the successful reads above are given, so the flag is not false merely
    // because the answer is still on its way.
    frames(5);
    EXPECT_FALSE(dbm().isLoaded);
}

// 3000000000 is a valid JSON number but lies above the int maximum of 2147483647, so it must be
// refused rather than wrapped.
INSTANTIATE_TEST_SUITE_P(
    , BrokenLeaderboard,
    ::testing::Values(
        BadChild{"NoScore", {{"userID", "b"}, {"username", "B"}, {"postData", true}}},
        BadChild{"ScoreNotANumber",
                 {{"userID", "b"}, {"username", "B"}, {"highscore", "lots"}, {"postData", true}}},
        BadChild{
            "ScoreTooLarge",
            {{"userID", "b"}, {"username", "B"}, {"highscore", 3000000000LL}, {"postData", true}}},
        BadChild{"NotAnObject", json("b")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Leaderboard, ACanceledReadNeverEnds) {
    db.failNext("GET", {Fault::Kind::Cancel});
    dbm().RetriveFFScores();
    frames(5);
    EXPECT_FALSE(dbm().isLoaded);
}

}  // namespace
}  // namespace game::online
