// The leaderboard screen: rows, the own row, the panels and the cut of names.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/platform/storage/file_io.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/online/name_cut.h"
#include "game/online/score_unit.h"
#include "game/replay/replay_system.h"
#include "services/rest_database_client.h"
#include "tests/cloud/ranked_board.h"
#include "tests/game/online/online_fixture.h"
#include "tests/services/scripted_http.h"
#include "wire/names.h"

namespace game::online {
namespace {

using nlohmann::json;
// The fixture registers its own scenes under 0 and 10, and the title tests use 1, so 8 is free for
// this screen.
constexpr int kLeaderboard = 8;

ScoreUnit* row(eng::GameObject& parent) {
    eng::Scene& s = *parent.scene();
    eng::GameObject* o = s.create("row", &parent);
    o->layout();
    auto* unit = o->addComponent<ScoreUnit>();
    for (auto* label : {&unit->rank, &unit->username, &unit->score})
        *label = s.create("label", o)->addComponent<eng::TextLabel>();
    unit->crown = s.create("crown", o)->addComponent<eng::Image>();
    unit->crown->gameObject().setActive(false);
    unit->rankImg = s.create("rankImg", o)->addComponent<eng::Image>();
    unit->scoreImg = s.create("scoreImg", o)->addComponent<eng::Image>();
    unit->tap = o->addComponent<eng::Button>();
    unit->ownMark = s.create("ownMark", o);
    unit->ownMark->setActive(false);
    unit->crownSprite = "crown";
    unit->firstPosSprite = "gold";
    unit->defaultSprite = "plain";
    return unit;
}

// The board of the first listed rows as the game ranks the whole node: equal scores share the
// rank of the first of them, among the listed rows and, for the own row, among all entries.
cloudtest::Board sharingTies(cloudtest::Board board, const json& node) {
    for (size_t i = 1; i < board.rows.size(); ++i)
        if (board.rows[i].score == board.rows[i - 1].score)
            board.rows[i].rank = board.rows[i - 1].rank;
    if (board.me) {
        board.me->rank = 1;
        for (const auto& [key, record] : node.items())
            if (record["highscore"].get<std::int64_t>() > board.me->score) ++board.me->rank;
    }
    return board;
}

// The leaderboard screen with its panels, the row template and the own row, opened by a
// signed-in player ("me") over the scores the test puts in the cloud.
struct Board : Online {
    void SetUp() override {
        Online::SetUp();
        signIn();
        fb().userID = "me";
        fb().username = "Me";
        engine.registry().add(kLeaderboard, "leaderboard", [](eng::Scene& s) {
            auto* board = s.create("HighscoreController")->addComponent<HighscoreController>();
            board->highscorePanel = s.create("highscorePanel");
            board->viewContainer = s.create("view", board->highscorePanel.get());
            board->loadingPanel = s.create("loadingPanel");
            for (const char* name : {"veil", "dots", "arLoading", "enLoading"})
                s.create(name, board->loadingPanel.get());
            board->errorPanel = s.create("errorPanel");
            board->height = 90;
            board->rowPrefab = row;
            board->scoreUnit = row(*s.create("template"));
            board->scoreUnit->gameObject().setActive(false);
            board->playerUnit = row(*s.create("own"));
            board->periodSwitch = s.create("periodSwitch");
            for (const char* name : {"today", "week", "allTime"}) {
                eng::GameObject* b = s.create(name, board->periodSwitch.get());
                b->addComponent<eng::Image>();
                board->periodButtons.push_back(b->addComponent<eng::Button>());
            }
        });
    }
    void put(const std::string& id, const std::string& name, int score, bool listed) {
        db.tree["ff_highscore"][id] = scoreRecord(id, name, score, listed);
    }
    json open(double wait = 2) {
        engine.loadSceneNow(kLeaderboard);
        seconds(wait);
        json out;
        HighscoreController::instance->describe(out);
        return out["leaderboard"];
    }
};

TEST_F(Board, ASingleListedOwnEntryIsFirstWithTheCrownInBothRows) {
    gm->showInLeaderBoard = true;
    put("me", "Me", 50, true);
    const json board = open();
    EXPECT_EQ(board["panel"], "list");
    ASSERT_EQ(board["rows"].size(), 1u);
    EXPECT_EQ(board["rows"][0],
              (json{{"rank", "1"}, {"name", "Me"}, {"score", "50"}, {"crown", true}}));
    EXPECT_EQ(board["own"], board["rows"][0]);
    const ScoreUnit& own = *HighscoreController::instance->playerUnit;
    EXPECT_EQ(own.rankImg->sprite, "gold");
    // row() sets no color, so this one must come from the controller marking the player's own
    // score.
    EXPECT_EQ(own.score->color(), (eng::Color{1, 0, 0, 1}));
}

TEST_F(Board, AtMostTwentyListedRowsHighestFirstEachOneRowLower) {
    gm->showInLeaderBoard = true;
    // The scores fall by 10 from 1000 to 760, so P0 leads and P19 with 810 is the last row shown.
    // With 5 points the player comes after all 25, at rank 26.
    for (int i = 0; i < 25; ++i)
        put("p" + std::to_string(100 + i), "P" + std::to_string(i), 1000 - i * 10, true);
    put("me", "Me", 5, true);
    const json board = open();
    ASSERT_EQ(board["rows"].size(), 20u);
    EXPECT_EQ(board["rows"][0]["name"], "P0");
    EXPECT_EQ(board["rows"][19]["rank"], "20");
    EXPECT_FALSE(board["rows"][1]["crown"]);
    EXPECT_EQ(board["own"]["rank"], "26");  // the own row counts every entry
    EXPECT_FALSE(board["own"]["crown"]);
    const auto& view = HighscoreController::instance->viewContainer;
    // The view holds nothing but the list rows, so child 3 is the fourth row: 3 * 90 = 270 down
    // from the first.
    EXPECT_EQ(view->child(3)->layout().anchoredPosition, (eng::Vec2{0, -270}));
}

// By score the order is Bo 950, Me 900, Ann 100, yet Ann is the one listed entry and so takes the
// crown. The own row still shows name and score, with an empty rank in place of a number.
TEST_F(Board, AnUnlistedPlayerHasNoRankNoCrownAndIsNotInTheList) {
    gm->showInLeaderBoard = false;
    put("me", "Me", 900, false);
    put("a", "Ann", 100, true);
    put("b", "Bo", 950, false);  // unlisted, above: still counts for the own position
    const json board = open();
    ASSERT_EQ(board["rows"].size(), 1u);
    EXPECT_EQ(board["rows"][0]["name"], "Ann");
    EXPECT_TRUE(board["rows"][0]["crown"]);
    EXPECT_EQ(board["own"],
              (json{{"rank", ""}, {"name", "Me"}, {"score", "900"}, {"crown", false}}));
}

TEST_F(Board, APlayerMissingFromTheReadHasNoOwnRow) {
    put("a", "Ann", 100, true);
    EXPECT_TRUE(open()["own"].is_null());
}

TEST_F(Board, LongNamesAreCutWithAnEllipsisAndTheStoredNameFollowsTheDisplayName) {
    put("me", "Old name", 10, true);
    put("a", "Abcdefghijklmnopqrst", 5, true);
    const json board = open();
    EXPECT_EQ(board["rows"][1]["name"], "Abcdefghijklmno\xE2\x80\xA6");
    const auto& set = db.calls.back();
    EXPECT_EQ(set.method, "SET");
    EXPECT_EQ(set.path, (svc::NodePath{"ff_highscore", "me", "username"}));
    EXPECT_EQ(set.body, "\"Me\"");
}

// Equal scores share a rank on the board the game ranks itself (1, 1, 3), and the player's own
// row in the list is marked; its own row below counts every entry above it, listed or not.
TEST_F(Board, EqualScoresShareARankAndTheOwnRowIsMarked) {
    put("a", "Ann", 300, true);
    put("b", "Bob", 300, true);
    put("hidden", "Hid", 250, false);
    put("me", "Me", 200, true);
    put("c", "Cy", 200, true);
    put("d", "Dee", 100, true);
    gm->showInLeaderBoard = true;
    const json board = open();
    std::vector<std::string> ranks;
    for (const json& r : board["rows"]) ranks.push_back(r["rank"]);
    EXPECT_EQ(ranks, (std::vector<std::string>{"1", "1", "3", "3", "5"}));
    EXPECT_TRUE(board["rows"][0]["crown"]);
    EXPECT_TRUE(board["rows"][1]["crown"]);
    EXPECT_EQ(board["own"]["rank"], "4");  // after Ann, Bob and the unlisted 250
    int marked = 0;
    eng::GameObject* view = HighscoreController::instance->viewContainer.get();
    for (size_t i = 0; i < view->childCount(); ++i)
        if (const auto* unit = view->child(i)->getComponent<ScoreUnit>();
            unit && unit->ownMark->activeSelf()) {
            ++marked;
            EXPECT_EQ(unit->username->text(), "Me");
        }
    EXPECT_EQ(marked, 1);
}

// The rows show in the first frame after the read has built them, not at a later check.
TEST_F(Board, TheRowsShowInTheFirstFrameAfterTheyAreBuilt) {
    put("a", "Ann", 300, true);
    engine.loadSceneNow(kLeaderboard);
    for (int frame = 0; frame < 30 && !DBManager::instance->isLoaded; ++frame) frames(1);
    ASSERT_TRUE(DBManager::instance->isLoaded);
    frames(1);
    json out;
    HighscoreController::instance->describe(out);
    EXPECT_EQ(out["leaderboard"]["panel"], "list");
}

// A player with network features who is not signed in yet: the screen opens at once, waits
// for the sign-in with its loading panel up, and then shows the board, or says it cannot
// reach it when the sign-in failed.
TEST_F(Board, TheScreenSignsInItselfAndTellsAFailedSignIn) {
    put("a", "Ann", 300, true);
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        fb().SignOut();
        gm->connected = false;
        games.succeed = reachable;
        engine.loadSceneNow(kLeaderboard);
        frames(1);
        json out;
        HighscoreController::instance->describe(out);
        EXPECT_EQ(out["leaderboard"]["panel"], "loading");
        seconds(2);
        HighscoreController::instance->describe(out);
        EXPECT_EQ(out["leaderboard"]["panel"], reachable ? "list" : "error");
        EXPECT_EQ(gm->connected, reachable);
    }
}

// Today, This week and All time: the switch reads the games service's board of the period
// and lights its button; All time is the board the screen opens with.
TEST_F(Board, ThePeriodSwitchReadsThatPeriodsRankedBoard) {
    games.ranks = true;
    games.rankedBoard = wire::RankedBoard{};
    games.rankedBoard->entries.push_back({1, "a", "Ann", 300});
    games.rankedBoard->listed = 1;
    open();
    ASSERT_FALSE(games.rankedPeriods.empty());
    EXPECT_EQ(games.rankedPeriods.back(), "all");
    HighscoreController* board = HighscoreController::instance.get();
    EXPECT_TRUE(board->periodSwitch->activeSelf());
    auto lit = [&] {
        std::string out;
        for (const auto& b : board->periodButtons)
            out += b->gameObject().getComponent<eng::Image>()->sprite == board->periodLit ? "x" : "-";
        return out;
    };
    EXPECT_EQ(lit(), "--x");
    for (const auto& [period, name, shown] :
         {std::tuple{0, "day", "x--"}, std::tuple{1, "week", "-x-"}, std::tuple{2, "all", "--x"}}) {
        board->ShowPeriod(period);
        json out;
        board->describe(out);
        EXPECT_EQ(out["leaderboard"]["panel"], "loading");
        seconds(1);
        board->describe(out);
        EXPECT_EQ(out["leaderboard"]["panel"], "list");
        EXPECT_EQ(out["leaderboard"]["rows"].size(), 1u);  // the rows of before went
        EXPECT_EQ(games.rankedPeriods.back(), name);
        EXPECT_EQ(lit(), shown);
    }
    games.setRankedPeriod(svc::GamesClient::Period::All);
}

// An empty answer is final: the error panel is up within 45 frames, without the minute of checks
// that an unreadable record gets.
TEST_F(Board, NoEntriesShowTheErrorPanelAtOnce) {
    const json board = open(1.5);
    EXPECT_EQ(board["panel"], "error");
}

// Record b has no name or score, so it never becomes complete, and Ann's good record does not save
// the board. At 59 seconds the screen is still loading; two more seconds pass the minute and bring
// the error.
TEST_F(Board, ARecordThatNeverParsesShowsTheErrorPanelAfterAMinuteOfChecks) {
    put("a", "Ann", 100, true);
    db.tree["ff_highscore"]["b"] = {{"userID", "b"}};
    EXPECT_EQ(open(59)["panel"], "loading");
    seconds(2);
    json out;
    HighscoreController::instance->describe(out);
    EXPECT_EQ(out["leaderboard"]["panel"], "error");
}

TEST_F(Board, TheLoadingTextIsInTheLanguage) {
    gm->language = kArabic;
    put("a", "Ann", 100, true);
    engine.loadSceneNow(kLeaderboard);
    // A single frame keeps the loading panel on screen; open() would run on until the list
    // replaced it.
    frames(1);
    const auto& loading = HighscoreController::instance->loadingPanel;
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_TRUE(loading->child(2)->activeSelf());
    EXPECT_FALSE(loading->child(3)->activeSelf());
}

// A name longer than the row is cut with an ellipsis between the characters a reader sees:
// never between a letter and its marks, inside an emoji sequence or a flag.
TEST(NameCut, CutsWithAnEllipsisBetweenTheCharactersAReaderSees) {
    const std::string e = "\xE2\x80\xA6";
    const std::string smile = "\xF0\x9F\x98\x80", thumbDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const std::string flag = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB4";       // JO
    const std::string shadda = "\xD9\x85\xD9\x91";                          // meem with shadda
    const std::string eAcute = "e\xCC\x81";                                  // e + combining acute
    const struct {
        std::string name;
        size_t characters;
        std::string shown;
    } cases[] = {
        {"abc", 16, "abc"},
        {"abcd", 4, "abcd"},
        {"abcde", 4, "abc" + e},
        // Arabic of 15 letters and spaces shows whole at the row's 16
        {"\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xD8\xB9\xD8\xA8\xD8\xAF "
         "\xD8\xA7\xD9\x84\xD8\xB1\xD8\xAD\xD9\x85\xD9\x86",
         16,
         "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xD8\xB9\xD8\xA8\xD8\xAF "
         "\xD8\xA7\xD9\x84\xD8\xB1\xD8\xAD\xD9\x85\xD9\x86"},
        {"ab" + shadda + shadda, 3, "ab" + e},
        {"a" + shadda + "bc", 4, "a" + shadda + "bc"},
        {eAcute + eAcute + eAcute, 2, eAcute + e},
        {smile + thumbDark + family + flag + "x", 4, smile + thumbDark + family + e},
        {flag + flag + flag, 2, flag + e},
        {"ab\xFF" "cd", 4, "ab\xFF" + e},  // a stray byte counts as one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutName(c.name, c.characters), c.shown);
    }
}

// Against our cloud the screen comes from the games service's ranked read: for the same records
// it is the screen the whole node builds, ties, unlisted players and the own row included.
TEST_F(Board, TheRankedReadBuildsTheScreenOfTheWholeNode) {
    struct Case {
        const char* what;
        int players;
        bool meListed;
        int myScore;  // below 0: no record of mine
    };
    const Case cases[] = {
        {"own row in the top, tied", 30, true, 500},
        {"own row far below the listed rows", 60, true, 10},
        {"unlisted own row between listed ones", 40, false, 700},
        {"no own record", 25, true, -1},
        {"fewer players than rows", 5, true, 0},
    };
    std::mt19937 random(19);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.tree = json::object();
        for (int i = 0; i < c.players; ++i) {
            const std::string id = "p" + std::to_string(100 + random() % 900) + std::to_string(i);
            put(id, "P" + std::to_string(i), int(random() % 10) * 100, random() % 3 != 0);
        }
        if (c.myScore >= 0) put("me", "Me", c.myScore, c.meListed);
        gm->showInLeaderBoard = c.meListed;
        games.ranks = false;
        const json whole = open();

        // a cloud that ranks equal scores alike
        const cloudtest::Board expected = sharingTies(
            cloudtest::wholeNodeBoard(db.tree["ff_highscore"], "me", 0, 20), db.tree["ff_highscore"]);
        wire::RankedBoard answer;
        answer.listed = expected.listed;
        for (const cloudtest::BoardRow& r : expected.rows)
            answer.entries.push_back({r.rank, r.id, r.name, r.score});
        if (expected.me)
            answer.me =
                wire::RankedEntry{expected.me->rank, "", expected.me->name, expected.me->score};
        games.rankedBoard = answer;
        games.ranks = true;
        const size_t reads = games.rankedReads.size();
        EXPECT_EQ(open(), whole);
        ASSERT_EQ(games.rankedReads.size(), reads + 1);
        EXPECT_FALSE(games.rankedReads.back().empty());  // the own row needs the ID token
    }
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "P3 / "));
}

// The ranked read is switched on with no rankedBoard scripted. The screen must end on the error
// panel and log the failure.
TEST_F(Board, AFailedRankedReadShowsTheErrorPanel) {
    games.ranks = true;
    const json board = open();
    EXPECT_EQ(board["panel"], "error");
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "Failed To Load Data"));
}

TEST_F(Board, TappingARankedRowWatchesThatEntrysVerifiedGame) {
    replay::ReplaySystem replays(engine);
    replays.setFolder(folder.root() + "/replays");
    ASSERT_TRUE(eng::ensureDirectory(replays.folder()));
    put("a", "Ann", 300, true);
    games.ranks = false;
    // Looks the button up anew at each call, because every open() replaces the rows and a kept
    // pointer would belong to the old scene.
    const auto tapOf = [](int row) {
        return HighscoreController::instance->viewContainer->child(row)
            ->getComponent<ScoreUnit>()
            ->tap;
    };
    open();
    EXPECT_FALSE(tapOf(0)->interactable);  // a plain server keeps no games

    games.ranks = true;
    // Two entries, a listed count of 2 and no own entry. A game is stored for b alone, so the same
    // board serves the successful and the failed tap.
    games.rankedBoard = wire::RankedBoard{{{1, "a", "Ann", 300}, {2, "b", "Bo", 200}}, 2, {}};
    games.replays["b"] = "the game's bytes";
    open();
    ASSERT_TRUE(tapOf(1)->interactable);
    tapOf(1)->click();
    frames(2);
    EXPECT_EQ(games.replayReads, (std::vector<std::string>{"b"}));
    const std::string file = replays.takeWatchRequest();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(eng::readFile(file), "the game's bytes");

    tapOf(0)->click();  // the cloud has no game of this entry
    frames(2);
    // Empty for two reasons: taking the first request cleared it, and the failed tap made no new
    // one.
    EXPECT_TRUE(replays.takeWatchRequest().empty());
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "cannot be watched"));
}

TEST_F(Board, TheWebPageButtonShowsOnlyWithAPageAndOpensItAtThePlayersOwnRow) {
    engine.registry().add(kLeaderboard, "leaderboard", [](eng::Scene& s) {
        auto* board = s.create("HighscoreController")->addComponent<HighscoreController>();
        board->highscorePanel = s.create("highscorePanel");
        board->loadingPanel = s.create("loadingPanel");
        board->errorPanel = s.create("errorPanel");
        board->webPageBtn = s.create("webPageBtn");
    });
    put("a", "Ann", 300, true);
    services.leaderboardPage.clear();
    engine.loadSceneNow(kLeaderboard);
    frames(1);
    EXPECT_FALSE(HighscoreController::instance->webPageBtn->activeSelf());  // no cloud, no page
    HighscoreController::instance->OpenWebPage();
    EXPECT_TRUE(system.opened.empty());

    services.leaderboardPage = "http://127.0.0.1:4000/leaderboard";
    engine.loadSceneNow(kLeaderboard);
    frames(1);
    EXPECT_TRUE(HighscoreController::instance->webPageBtn->activeSelf());
    fb().userID = "me/1 ü";
    HighscoreController::instance->OpenWebPage();
    GameManager::instance->language = kArabic;
    fb().userID.clear();  // signed out: the top of the board
    HighscoreController::instance->OpenWebPage();
    EXPECT_EQ(system.opened,
              (std::vector<std::string>{
                  "http://127.0.0.1:4000/leaderboard?lang=en&me=me%2F1%20%C3%BC#found",
                  "http://127.0.0.1:4000/leaderboard?lang=ar"}));
}

// 100,000 players over the database's own REST client: the answer is parsed, logged, built and
// sorted away from the frame, so no frame stalls, and the screen is the one it always was.
TEST_F(Board, AHundredThousandPlayersShowTheSameBoardWithoutAFrameStall) {
    using Steady = std::chrono::steady_clock;
    svc::testing::ScriptedHttp http;
    svc::RestDatabaseClient rest(http);
    rest.setRoot("http://cloud.test/");
    dbm().reference = &rest;
    gm->showInLeaderBoard = true;
    std::mt19937 random(45);
    json node = json::object();
    for (int i = 0; i < 100000; ++i) {
        const std::string id = "p" + std::to_string(100000 + i);
        node[id] = scoreRecord(id, "Player " + std::to_string(i % 97), int(random() % 5000),
                               random() % 3 != 0);
    }
    node["me"] = scoreRecord("me", "Me", 2500, true);
    const cloudtest::Board expected = sharingTies(cloudtest::wholeNodeBoard(node, "me", 0, 20), node);

    engine.loadSceneNow(kLeaderboard);
    for (int i = 0; i < 30 && http.waiting() == 0; ++i) {
        frames(1);
        http.poll();
    }
    ASSERT_EQ(http.waiting(), 1u);
    http.answer(200, node.dump());
    double longest = 0;
    json board;
    for (int frame = 0; frame < 1500; ++frame) {
        const Steady::time_point start = Steady::now();
        engine.frame(kFrame);
        http.poll();
        longest = std::max(
            longest, std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        HighscoreController::instance->describe(board);
        if (board["leaderboard"]["panel"] != "loading") break;
        // the rest of a frame, while the workers go on
        for (const Steady::time_point end = start + std::chrono::milliseconds(2);
             Steady::now() < end;)
            std::this_thread::yield();
    }
    EXPECT_LT(longest, 25) << "ms in one frame";  // all on the frame, it took 60 to 80 ms
    ASSERT_EQ(board["leaderboard"]["panel"], "list");
    const json& rows = board["leaderboard"]["rows"];
    ASSERT_EQ(rows.size(), expected.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["rank"], std::to_string(expected.rows[i].rank));
        EXPECT_EQ(rows[i]["name"], expected.rows[i].name);
        EXPECT_EQ(rows[i]["score"], std::to_string(expected.rows[i].score));
        EXPECT_EQ(rows[i]["crown"], expected.rows[i].rank == 1);
    }
    EXPECT_EQ(board["leaderboard"]["own"]["rank"], std::to_string(expected.me->rank));
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "Player 5 / "));
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "______ Scores List ______"));
}

}  // namespace
}  // namespace game::online
