// The games service's ranked boards on each store against a brute-force sort of the games
// ranked, all time, the day and the week, current and finished, before and after many players
// change; the day and week starting afresh; forgetting boards past keeping; the read's
// refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "cloud/leaderboard.h"
#include "cloud/postgres/pg_store.h"
#include "cloud_fixture.h"
#include "ranked_board.h"

namespace cloudtest {
namespace {

using cloud::Period;

// "YYYY-MM-DD" of the day that holds `seconds`.
std::string dateOf(std::int64_t seconds) {
    // The board's start is a whole number of days in seconds, so the division gives days since
    // 1970-01-01, which sys_days turns into a calendar date. For 1'800'000'000 the day number is
    // 20833, and the text is 2027-01-15.
    const std::chrono::year_month_day day{std::chrono::sys_days(
        std::chrono::days(cloud::boardAt(Period::Day, seconds).start / cloud::kDaySeconds))};
    char text[16];
    // Zero padding matters here, because the leaderboard refuses an unpadded date such as 2027-1-5
    // with 400. The ten characters and the closing NUL fit the buffer.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(day.year()), unsigned(day.month()),
                  unsigned(day.day()));
    return text;
}

// Runs the leaderboard cases against PostgreSQL when `database` is set, and against SQLite
// otherwise. Tests mostly rank games straight into the store through a second handle and read the
// boards back over HTTP, so the server must pick up changes that it did not make itself. Expected
// boards come from a brute-force sort of the same games or are written out by hand.
class LeaderboardTest : public OnEachStore<CloudTest> {
  protected:
    // A second handle on the server's data, as the step that ranks played scores has.
    std::unique_ptr<cloud::Store> sideStore() {
        std::string error;
        // Both branches must name the data the running server uses: the same database, or the same
        // file in its data directory. Any other store would take the scores without the server
        // seeing them.
        std::unique_ptr<cloud::Store> store =
            database ? cloud::openPostgresStore({.conninfo = database->store()}, error)
                     : cloud::openSqliteStore(
                           {.file = dir.file("data") + "/cloud.db", .durable = false}, error);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is only
        // recorded here. Callers assert on the returned pointer before they use it.
        EXPECT_TRUE(store) << error;
        return store;
    }

    // Games of `players` over the last ten days, in the order they are ranked: scores from a
    // narrow range (many ties), names from a small set, about a third unlisted.
    std::vector<cloud::Store::Ranked> randomGames(const std::vector<cloud::Store::Ranked>& players,
                                                  int n, std::mt19937& random) const {
        std::vector<cloud::Store::Ranked> games;
        for (int i = 0; i < n; ++i) {
            // Players are drawn with repetition, so one player may have several games with
            // different names, listings and scores. The order of the result therefore matters: the
            // name and listing of the game ranked last are the ones that count.
            cloud::Store::Ranked game = players[random() % players.size()];
            // There are only 40 possible scores, 0 to 390 in steps of 10, so hundreds of players
            // must share ranks.
            game.score = std::int64_t(random() % 40) * 10;
            game.name = "Player " + std::to_string(random() % 50);
            game.listed = random() % 3 != 0;
            // Times reach from now back to just under ten days ago, so games can fall on today's
            // and yesterday's boards and on this week's and last week's.
            game.at = now - std::int64_t(random() % (10 * cloud::kDaySeconds));
            games.push_back(game);
        }
        return games;
    }

    // Ranks in the order of the vector, which the brute-force board relies on. The 0 is the time
    // from which boards are kept, so nothing is forgotten along the way.
    static void rank(cloud::Store& store, const std::vector<cloud::Store::Ranked>& games) {
        for (const cloud::Store::Ranked& game : games) store.rankScore(game, 0);
    }

    // `which` is appended after the limit, so it must begin with "&" or be empty. An empty `me`
    // sends no Authorization header at all and reads the board as a stranger, who has no row of
    // their own.
    std::optional<Board> ranked(const std::string& me, std::int64_t offset, std::int64_t limit,
                                const std::string& which = "") {
        std::vector<std::string> headers;
        if (!me.empty()) headers.push_back("Authorization: Bearer " + token(me));
        const Reply r = call("GET",
                             "/games/v1/leaderboard?offset=" + std::to_string(offset) +
                                 "&limit=" + std::to_string(limit) + which,
                             "", headers);
        EXPECT_EQ(r.status, 200) << r.body;
        return rankedBoard(r.parsed());
    }

    // Every board, current and finished, for several players and pages, the own player
    // listed, unlisted and absent.
    void expectBoards(const std::vector<cloud::Store::Ranked>& games, std::mt19937& random) {
        const std::int64_t yesterday = now - cloud::kDaySeconds, lastWeek = now - 7 * 86400;
        const struct {
            std::string query;
            // A default RankedBoard is the all-time board, and a query without a period must give
            // the same answer as period=all.
            cloud::RankedBoard board;
        } asked[] = {
            {"", {}},
            {"&period=all", {}},
            {"&period=day", cloud::boardAt(Period::Day, now)},
            {"&period=week", cloud::boardAt(Period::Week, now)},
            {"&period=day&at=" + dateOf(yesterday), cloud::boardAt(Period::Day, yesterday)},
            {"&period=week&at=" + dateOf(lastWeek), cloud::boardAt(Period::Week, lastWeek)},
        };
        // Searching from the back finds the player of the last unlisted game. The result is
        // dereferenced unchecked, so `games` must hold at least one unlisted game.
        const std::string unlisted =
            std::find_if(games.rbegin(), games.rend(), [](auto& g) { return !g.listed; })->userId;
        for (const auto& [query, board] : asked) {
            // The four readers are a random ranked player, the player of the unlisted game, a
            // signed-in user with no games, and a reader without a token.
            for (const std::string& me : {games[random() % games.size()].userId, unlisted,
                                          std::string("nobody"), std::string()}) {
                // The random offset goes up to 299, so a page may start within a group of equal
                // scores, or past the end of a short day board. Six queries, four readers and two
                // offsets make 48 comparisons a call.
                for (const std::int64_t offset : {std::int64_t(0), std::int64_t(random() % 300)}) {
                    SCOPED_TRACE(query + ", me " + me + ", offset " + std::to_string(offset));
                    EXPECT_EQ(ranked(me, offset, 20, query),
                              bruteForceBoard(games, board, me, offset, 20));
                }
            }
        }
    }
};

TEST_P(LeaderboardTest, EveryBoardIsABruteForceSortOfTheRankedGamesEqualScoresSharingARank) {
    // The fixed seed draws the same players, scores and names on every run, so a failing
    // comparison can be repeated.
    std::mt19937 random(19);
    const std::vector<cloud::Store::Ranked> players = randomPlayers(800, random);
    std::vector<cloud::Store::Ranked> games = randomGames(players, 2500, random);
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    rank(*store, games);
    expectBoards(games, random);

    // after the boards were loaded: raised scores, new names, listings switched, new players
    std::vector<cloud::Store::Ranked> more = randomGames(players, 500, random);
    // A hundred newly made players are mixed among the known ones, so the boards have to insert
    // entries as well as move and rename those they hold.
    const std::vector<cloud::Store::Ranked> joined =
        randomGames(randomPlayers(100, random), 200, random);
    more.insert(more.end(), joined.begin(), joined.end());
    std::shuffle(more.begin(), more.end(), random);
    rank(*store, more);
    // Appended after the shuffle, in the very order in which they were ranked. Any other order
    // could leave the brute-force board with another last name or listing for a player.
    games.insert(games.end(), more.begin(), more.end());
    expectBoards(games, random);
}

// A store that holds the boards' first load up until the test lets it go on, as ten million
// entries would hold it.
class HeldFeed : public cloud::Store {
  public:
    // The inner store is borrowed, not owned, and has to outlive this object and any board reading
    // through it.
    explicit HeldFeed(cloud::Store& inner) : inner_(inner) {}
    void letAnswer() {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so that a waiter cannot check the flag, miss the notification and
        // then sleep for good.
        open_ = true;
        opened_.notify_all();
    }

    // The gate. The boards cannot finish loading until this call returns, and it waits until
    // letAnswer() has run. Calls made afterwards pass at once, since the flag is checked before
    // waiting.
    std::int64_t lastRankedChange() override {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
        return inner_.lastRankedChange();
    }
    // This and the other forwarding methods do not wait at the gate, so that a read can be
    // answered from the store while the load is still held up.
    std::int64_t boardEntries(const cloud::RankedBoard& board, const std::string& afterUser,
                              std::int64_t limit,
                              const std::function<void(const RankedChange&)>& each) override {
        return inner_.boardEntries(board, afterUser, limit, each);
    }
    std::int64_t rankedSince(std::int64_t after, std::int64_t limit,
                             const std::function<void(const RankedChange&)>& each) override {
        return inner_.rankedSince(after, limit, each);
    }
    std::vector<BoardEntry> boardPage(const cloud::RankedBoard& board, std::int64_t offset,
                                      std::int64_t limit) override {
        return inner_.boardPage(board, offset, limit);
    }
    std::optional<BoardEntry> boardEntry(const cloud::RankedBoard& board,
                                         const std::string& userId) override {
        return inner_.boardEntry(board, userId);
    }
    std::int64_t boardCount(const cloud::RankedBoard& board, std::int64_t above,
                            bool listedOnly) override {
        return inner_.boardCount(board, above, listedOnly);
    }
    std::vector<std::string> rankedNames(const std::vector<std::string>& userIds) override {
        return inner_.rankedNames(userIds);
    }
    // the boards ask nothing else
    [[noreturn]] static void unused() { throw std::logic_error("not for the boards"); }
    // unused() throws, so an unexpected call shows up as an error instead of a made-up answer.
    // Being [[noreturn]], it also lets the overrides that return a value go without a return
    // statement.
    std::optional<std::string> child(const std::string&, const std::string&) override { unused(); }
    void children(const std::string&,
                  const std::function<void(std::string_view, std::string_view)>&) override {
        unused();
    }
    void updateChild(const std::string&, const std::string&, const Change&) override { unused(); }
    Player registerPlayer(const std::string&, const std::string&, const std::string&, std::int64_t,
                          std::int64_t) override {
        unused();
    }
    std::optional<Player> player(const std::string&) override { unused(); }
    void setPlayerName(const std::string&, const std::string&) override { unused(); }
    void addAuthCode(const std::string&, const std::string&, std::int64_t, std::int64_t,
                     size_t) override {
        unused();
    }
    std::optional<std::string> redeemAuthCode(const std::string&, std::int64_t) override {
        unused();
    }
    User userForPlayer(const std::string&, const std::string&, const std::string&) override {
        unused();
    }
    std::optional<User> user(const std::string&) override { unused(); }
    bool setDisplayName(const std::string&, const std::string&) override { unused(); }
    void addRefreshToken(const std::string&, const std::string&, std::int64_t, size_t) override {
        unused();
    }
    std::optional<std::string> refreshTokenUser(const std::string&) override { unused(); }
    bool revokeRefreshToken(const std::string&) override { unused(); }
    void rankScore(const Ranked&, std::int64_t) override { unused(); }
    void relistRanked(const std::string&, const std::optional<std::string>&, bool) override {
        unused();
    }
    void addTicket(const Ticket&, std::int64_t) override { unused(); }
    std::optional<Ticket> ticket(const std::string&) override { unused(); }
    bool useTicket(const std::string&) override { unused(); }
    void returnTicket(const std::string&) override { unused(); }
    void putVerdict(const Verdict&, std::int64_t, std::int64_t) override { unused(); }
    std::optional<Verdict> verdict(const std::string&) override { unused(); }
    bool keepReplay(const std::string&, std::int64_t, std::string_view) override { unused(); }
    std::optional<std::string> keptReplay(const std::string&) override { unused(); }
    void check() override { unused(); }

  private:
    cloud::Store& inner_;
    std::mutex mutex_;
    std::condition_variable opened_;
    // Guarded by mutex_. It goes from false to true once and is never set back.
    bool open_ = false;
};

// Brings a page read directly from a Leaderboard into the Board form that the brute-force sort
// returns, so that the two compare with ==.
Board boardOf(const cloud::Leaderboard::Page& page) {
    Board board;
    board.listed = page.listed;
    for (const auto& r : page.entries) board.rows.push_back({r.rank, r.userId, r.name, r.score});
    // The reader's own row carries no user id, as in the boards read over HTTP, so the id is left
    // empty here for the comparison to hold.
    if (page.me) board.me = BoardRow{page.me->rank, "", page.me->name, page.me->score};
    return board;
}

TEST_P(LeaderboardTest, WhileTheBoardsLoadEveryReadIsAnsweredFromTheStoreAsFromMemoryAfter) {
    std::mt19937 random(23);
    const std::vector<cloud::Store::Ranked> games =
        randomGames(randomPlayers(200, random), 600, random);
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    rank(*store, games);
    HeldFeed held(*store);
    // This Leaderboard is the test's own, apart from the server's, so that its load can be held
    // up. It shares the fixture's clock, which keeps its day and week in step with the boards
    // asked for.
    cloud::Leaderboard board(held, [&] { return now.load(); });
    const cloud::RankedBoard boards[] = {
        {}, cloud::boardAt(Period::Day, now), cloud::boardAt(Period::Week, now)};
    const auto expectAll = [&] {
        for (const cloud::RankedBoard& b : boards) {
            for (const std::string& me : {games[random() % games.size()].userId, std::string()}) {
                for (const std::int64_t offset : {std::int64_t(0), std::int64_t(random() % 60)}) {
                    SCOPED_TRACE(std::to_string(int(b.period)) + ", me " + me + ", offset " +
                                 std::to_string(offset));
                    EXPECT_EQ(boardOf(board.read(b, offset, 20, me)),
                              bruteForceBoard(games, b, me, offset, 20));
                }
            }
        }
    };
    // The gate is still closed here. If a read waited for the load to finish, this call would
    // never return.
    expectAll();
    // Shows that the first round was really answered before the load was done, and not from boards
    // already in memory.
    EXPECT_FALSE(board.loaded());
    // Must come before the loop below, which would otherwise spin forever.
    held.letAnswer();
    while (!board.loaded()) std::this_thread::yield();
    // The same comparisons once more, now with the boards loaded: the switch from store to memory
    // may not change an answer.
    expectAll();
}

TEST_P(LeaderboardTest, TheDayAndTheWeekStartAfreshAtMidnightUtcAndStayReadableAfterwards) {
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    // The start of the week after the current one, so the second before it belongs to both the
    // last day and the last second of this week.
    const std::int64_t monday = cloud::boardAt(Period::Week, now).start + 7 * cloud::kDaySeconds;
    now = monday - 1;  // Sunday, 23:59:59
    store->rankScore({"u1", "Ann", 500, true, now}, 0);
    // Bob played a day earlier, on Saturday: he belongs on the week's board but not on Sunday's.
    store->rankScore({"u2", "Bob", 300, true, now - cloud::kDaySeconds}, 0);
    const std::vector<BoardRow> sunday{{1, "u1", "Ann", 500}};
    const std::vector<BoardRow> both{{1, "u1", "Ann", 500}, {2, "u2", "Bob", 300}};
    EXPECT_EQ(ranked("", 0, 20, "&period=day")->rows, sunday);
    EXPECT_EQ(ranked("", 0, 20, "&period=week")->rows, both);

    now = monday;
    // An empty Board has no rows, a listed count of 0 and no own row, so Ann's 500 from one second
    // earlier may not show even to herself.
    EXPECT_EQ(ranked("u1", 0, 20, "&period=day"), Board{});
    EXPECT_EQ(ranked("u1", 0, 20, "&period=week"), Board{});
    EXPECT_EQ(ranked("", 0, 20)->rows, both);
    // A week is named by any date within it: Sunday's date finds the week that began six days
    // before.
    const std::string sundayDate = "&at=" + dateOf(monday - 1);
    EXPECT_EQ(ranked("", 0, 20, "&period=day" + sundayDate)->rows, sunday);
    EXPECT_EQ(ranked("", 0, 20, "&period=week" + sundayDate)->rows, both);
    EXPECT_EQ(ranked("", 0, 20, "&period=week&at=" + dateOf(monday)), Board{});

    // Bob's 400 beats his own 300 of all time, but it was played in the new week. Last week's
    // board, read again below, must still show 300.
    store->rankScore({"u2", "Bob", 400, true, now}, 0);
    const Board monday400{{{1, "u2", "Bob", 400}}, BoardRow{1, "", "Bob", 400}, 1};
    EXPECT_EQ(ranked("u2", 0, 20, "&period=day"), monday400);
    EXPECT_EQ(ranked("u2", 0, 20, "&period=week"), monday400);
    EXPECT_EQ(ranked("", 0, 20, "&period=week" + sundayDate)->rows, both);
    // Of all time Ann's 500 stays ahead, so Bob is second there while he is first on the new day
    // and week.
    EXPECT_EQ(ranked("u2", 0, 20)->me, (BoardRow{2, "", "Bob", 400}));
}

TEST_P(LeaderboardTest, AMidnightWithinTheWeekStartsTheDayAfreshAndKeepsTheWeek) {
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    // Two days after the week's start, so this midnight ends a day without ending the week.
    const std::int64_t wednesday = cloud::boardAt(Period::Week, now).start + 2 * cloud::kDaySeconds;
    now = wednesday - 1;
    store->rankScore({"u1", "Ann", 500, true, now}, 0);
    now = wednesday;
    store->rankScore({"u2", "Bob", 500, true, now}, 0);
    // Ann played before midnight, so she has no own row on the new day, and Bob's equal score
    // stands there alone.
    EXPECT_EQ(ranked("u1", 0, 20, "&period=day"),
              (Board{{{1, "u2", "Bob", 500}}, std::nullopt, 1}));
    // On the week's board the two scores of 500 meet and share rank 1, and both players count as
    // listed.
    EXPECT_EQ(
        ranked("u1", 0, 20, "&period=week"),
        (Board{{{1, "u1", "Ann", 500}, {1, "u2", "Bob", 500}}, BoardRow{1, "", "Ann", 500}, 2}));
    EXPECT_EQ(ranked("", 0, 20, "&period=day&at=" + dateOf(wednesday - 1))->rows,
              (std::vector<BoardRow>{{1, "u1", "Ann", 500}}));
}

TEST_P(LeaderboardTest, AReadThatMidnightOvertakesAnswersTheDayItAskedFor) {
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    const std::int64_t midnight = cloud::boardAt(Period::Day, now).start + cloud::kDaySeconds;
    store->rankScore({"u1", "Ann", 500, true, midnight - 5}, 0);
    std::atomic<std::int64_t> clock = midnight - 5;
    cloud::Leaderboard board(*store, [&] { return clock.load(); });
    while (!board.loaded()) std::this_thread::yield();
    const cloud::RankedBoard today = cloud::boardAt(Period::Day, clock);
    // First the plain case: with the clock standing still before midnight, Ann is on the day's
    // board.
    ASSERT_EQ(board.read(today, 0, 20, "u1").listed, 1);

    // the clock passes midnight right after the read has chosen its board
    std::atomic<int> asked = 0;
    // A clock that counts how often it is asked: the first answer is five seconds before midnight,
    // each later one is midnight itself. This places the change of day inside a single read
    // without depending on timing.
    cloud::Leaderboard overtaken(*store, [&] { return ++asked > 1 ? midnight : midnight - 5; });
    while (!overtaken.loaded()) std::this_thread::yield();
    // Loading may have asked the clock too. Resetting the count once it is done gives the early
    // time to the first question of the read below.
    asked = 0;
    const cloud::Leaderboard::Page page = overtaken.read(today, 0, 20, "u1");
    // Asserted rather than expected, because the next line takes the first entry.
    ASSERT_EQ(page.entries.size(), 1u);
    EXPECT_EQ(page.entries[0].name, "Ann");
    EXPECT_EQ(page.me->rank, 1);
    // The count is not reset again, so the clock now stays at midnight and the new day's board is
    // empty.
    EXPECT_EQ(overtaken.read(cloud::boardAt(Period::Day, midnight), 0, 20, "u1").listed, 0);
}

TEST_P(LeaderboardTest, BoardsPastKeepingAreForgottenAFewHundredEntriesARanking) {
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    const std::int64_t old = now - 40 * cloud::kDaySeconds;
    // Each score goes on the old day's board and the old week's as well as the all-time one. With
    // 0 as the time to keep from, all 300 stay, which makes 600 entries to forget later.
    for (int i = 0; i < 300; ++i) store->rankScore({"p" + std::to_string(i), "P", i, true, old}, 0);
    const cloud::RankedBoard day = cloud::boardAt(Period::Day, old);
    const cloud::RankedBoard week = cloud::boardAt(Period::Week, old);
    // The count takes scores above the given one, so -1 includes the score 0, and false includes
    // unlisted players.
    EXPECT_EQ(store->boardCount(day, -1, false), 300);

    const std::int64_t keepFrom = now - 30 * cloud::kDaySeconds;
    store->rankScore({"u1", "Ann", 5, true, now}, keepFrom);
    // One ranking clears at most 256 old entries, counted over both boards together, so 600
    // becomes 344. This bounds the extra work a single score can cause.
    EXPECT_EQ(store->boardCount(day, -1, false) + store->boardCount(week, -1, false), 600 - 256);
    store->rankScore({"u1", "Ann", 6, true, now}, keepFrom);
    // The second ranking leaves 344 - 256 = 88 entries, and this third one takes the rest.
    store->rankScore({"u1", "Ann", 7, true, now}, keepFrom);
    EXPECT_EQ(store->boardCount(day, -1, false) + store->boardCount(week, -1, false), 0);
    // The 300 old players and Ann, whose three rankings make one entry.
    EXPECT_EQ(store->boardCount({}, -1, false), 301);  // all time forgets nobody
    EXPECT_EQ(store->boardCount(cloud::boardAt(Period::Day, now), -1, false), 1);
    EXPECT_EQ(call("GET", "/games/v1/leaderboard?period=day&at=" + dateOf(old)).status, 404);
}

TEST_P(LeaderboardTest, AScoreLowerThanTheRankedOneLeavesTheScoreButTakesTheNameAndListing) {
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    store->rankScore({"u1", "Ann", 500, true}, 0);
    store->rankScore({"u2", "Bob", 300, true}, 0);
    // Reads the board before the change, so the lower score has to alter a board already served
    // and not just turn up in a first load.
    EXPECT_EQ(ranked("u1", 0, 20)->rows.size(), 2u);
    store->rankScore({"u1", "Annie", 100, false}, 0);
    const Board board = *ranked("u1", 0, 20);
    EXPECT_EQ(board.rows, (std::vector<BoardRow>{{1, "u2", "Bob", 300}}));
    // An unlisted player still sees their own rank, counted against listed players only. Nobody
    // listed is above 500, so Annie is first, and Bob is first among the rows as well.
    EXPECT_EQ(board.me, (BoardRow{1, "", "Annie", 500}));
    EXPECT_EQ(board.listed, 1);
}

TEST_P(LeaderboardTest, ARecordWriteRenamesOrUnlistsARankedPlayerButNeverRaisesTheScore) {
    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    store->rankScore({"u1", "Ann", 500, true}, 0);
    store->rankScore({"u2", "Bob", 300, true}, 0);
    // Each record is written with its own player's token, through the same HTTP path a client
    // uses.
    const auto record = [&](const std::string& uid) {
        return "/ff_highscore/" + uid + ".json?auth=" + token(uid);
    };
    const auto put = [&](const std::string& uid, const std::string& name, int score, bool listed) {
        EXPECT_EQ(call("PUT", record(uid), recordOf({uid, name, score, listed}).dump()).status,
                  200);
    };

    put("u1", "Annie", 999999, false);  // a claimed score is not a played one
    Board board = *ranked("u1", 0, 20);
    EXPECT_EQ(board.rows, (std::vector<BoardRow>{{1, "u2", "Bob", 300}}));
    EXPECT_EQ(board.me, (BoardRow{1, "", "Annie", 500}));

    // Writing the record as listed brings the player back to the boards with the ranked 500, not
    // with the 100 in the record.
    put("u1", "Ann", 100, true);
    // A PATCH that holds only the name must reach the boards too and leave the listing as it was.
    EXPECT_EQ(call("PATCH", record("u1"), R"({"username":"Anna"})").status, 200);
    EXPECT_EQ(ranked("", 0, 20)->rows,
              (std::vector<BoardRow>{{1, "u1", "Anna", 500}, {2, "u2", "Bob", 300}}));

    // Deleting the record takes the player off the listed rows, and Bob moves up to rank 1.
    EXPECT_EQ(call("DELETE", record("u1")).status, 200);
    EXPECT_EQ(ranked("", 0, 20)->rows, (std::vector<BoardRow>{{1, "u2", "Bob", 300}}));

    // a write that keeps the name and the listing is no change of the boards
    put("u1", "Anna", 100, true);
    // Reads the changes from the beginning, far fewer than the limit of 100, so the returned
    // position is that of the latest one.
    const std::int64_t seen = store->rankedSince(0, 100, [](const auto&) {});
    put("u1", "Anna", 250, true);
    // With nothing newer, the position comes back unchanged. The record's score went from 100 to
    // 250, which is no change to the boards.
    EXPECT_EQ(store->rankedSince(seen, 100, [](const auto&) {}), seen);
    put("u1", "Anna", 250, false);
    // Switching the listing is a change: the position moves on, and what follows `seen` carries
    // the unlisted state.
    EXPECT_GT(store->rankedSince(seen, 100, [](const auto& c) { EXPECT_FALSE(c.listed); }), seen);

    put("u3", "Cy", 700, true);  // a record alone ranks nobody
    board = *ranked("u3", 0, 20);
    EXPECT_EQ(board.listed, 1);
    EXPECT_FALSE(board.me);
}

TEST_P(LeaderboardTest, AnEmptyBoardAndRefusedQueries) {
    const Reply empty = call("GET", "/games/v1/leaderboard");
    EXPECT_EQ(empty.status, 200);
    // An empty board is still a full answer with 200: an empty array, a count of 0 and an explicit
    // null for the own row.
    EXPECT_EQ(empty.parsed(), json::parse(R"({"entries":[],"listed":0,"me":null})"));

    std::unique_ptr<cloud::Store> store = sideStore();
    ASSERT_TRUE(store);
    for (int i = 0; i < 150; ++i) store->rankScore({"p" + std::to_string(i), "P", i, true}, 0);
    EXPECT_EQ(ranked("", 0, 1000)->rows.size(), 100u);  // a page holds at most 100
    // The scores run from 0 to 149, so p0 comes last. Offset 149 skips the 149 players above and
    // gives the single row of rank 150.
    EXPECT_EQ(ranked("", 149, 20)->rows, (std::vector<BoardRow>{{150, "p0", "P", 0}}));
    // An offset too large for 32 bits is no error: it is past the end and gives an empty page.
    EXPECT_TRUE(ranked("", 99999999999, 20)->rows.empty());

    struct Case {
        std::string target;
        const char* method;
        std::vector<std::string> headers;
        int status;
    };
    // Eight days ahead lies in a later week whatever today's weekday is. A board still to come is
    // a bad request (400), while one past keeping is not found (404).
    const std::string nextWeek = dateOf(now + 8 * cloud::kDaySeconds);
    const std::string gone = dateOf(now - 40 * cloud::kDaySeconds);
    // February 30 has the right form but is no date, and "+2027-01-5" has the right length but the
    // wrong form. A date is refused without a day or week period. Reading needs no token, yet a
    // bad token or another scheme gives 401 instead of being read as a stranger's request.
    const Case cases[] = {
        {"/games/v1/leaderboard?period=month", "GET", {}, 400},
        {"/games/v1/leaderboard?period=day&at=2027-02-30", "GET", {}, 400},
        {"/games/v1/leaderboard?period=day&at=2027-1-5", "GET", {}, 400},
        {"/games/v1/leaderboard?period=day&at=+2027-01-5", "GET", {}, 400},
        {"/games/v1/leaderboard?period=all&at=2027-01-05", "GET", {}, 400},
        {"/games/v1/leaderboard?at=2027-01-05", "GET", {}, 400},
        {"/games/v1/leaderboard?period=week&at=" + nextWeek, "GET", {}, 400},
        {"/games/v1/leaderboard?period=week&at=" + gone, "GET", {}, 404},
        {"/games/v1/leaderboard?offset=-1", "GET", {}, 400},
        {"/games/v1/leaderboard?limit=ten", "GET", {}, 400},
        {"/games/v1/leaderboard?offset=1.5", "GET", {}, 400},
        {"/games/v1/leaderboard", "POST", {}, 405},
        {"/games/v1/leaderboard", "GET", {"Authorization: Bearer not-a-token"}, 401},
        {"/games/v1/leaderboard", "GET", {"Authorization: Basic dTpw"}, 401},
    };
    for (const Case& c : cases) {
        // The parentheses make the first sum a std::string, since two plain character pointers
        // cannot be added.
        SCOPED_TRACE(c.method + (" " + c.target));
        EXPECT_EQ(call(c.method, c.target, "", c.headers).status, c.status);
    }
}

ON_EACH_STORE(LeaderboardTest);

}  // namespace
}  // namespace cloudtest
