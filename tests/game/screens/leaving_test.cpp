// The ways between the screens, and leaving a screen or a game while uploads are under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/game/screens/navigation_fixture.h"

namespace game::navigation {
namespace {

using eng::LogLevel;

struct Leave {
    const char* name;
    // A pointer to the button's method, so that one test body can press either retry or quit.
    void (IndependentButton::*press)();
    int opens;
    bool retry;  // which of the level controller's flags is set
};

// A lost game: the player sees retry and quit, and the blocker is up (as if an earlier upload
// had shown it) so that the items upload's end can be seen.
struct AfterAGame : Navigation, ::testing::WithParamInterface<Leave> {
    void SetUp() override {
        Navigation::SetUp();
        playGame();
        gm->failed = gm->finish = true;
        // The score, the difficulty and level1 are moved away from their values for a new game, so
        // that a reset can be seen. Retry must bring the score back to 100, and both ways out must
        // set the difficulty to 0.
        gm->totalScores = 0;
        gm->diffeculty = 100;
        gm->dropsControl();
        // Setting the difficulty to 100 and running dropsControl has to clear level1 first;
        // otherwise finding it true after the press would prove nothing.
        ASSERT_FALSE(gm->level1);
        gm->retryLevel = gm->play = true;
        blockPanel->setActive(true);
    }
};

// The wait is 30 running frames. The 60 frames with the clock stopped do not count, after 29 more
// nothing has started, and the 30th runs the upload from "Starting" to "Finish", takes the blocker
// down and opens the screen.
TEST_P(AfterAGame, LeavingWaitsASecondOfGameTimeAndTheUploadThenOpensTheScreen) {
    // Kept to compare addresses while waiting: the same controller means that the scene was not
    // replaced. It must not be used after the last frame, when the scene has changed.
    LevelController* before = &level();
    (button().*GetParam().press)();
    EXPECT_FALSE(level().gameRunning());
    EXPECT_EQ(level().retryClick, GetParam().retry);
    EXPECT_EQ(level().quitClick, !GetParam().retry);
    EXPECT_EQ(gm->diffeculty, 0);
    EXPECT_TRUE(gm->level1);
    // Only retry starts the game over; only quit forgets the retry and the tutorial.
    EXPECT_EQ(!gm->failed && !gm->finish && gm->totalScores == 100, GetParam().retry);
    EXPECT_EQ(gm->retryLevel && gm->play, GetParam().retry);
    engine.time().setTimeScale(0);
    frames(60);  // a stopped clock holds the wait
    engine.time().setTimeScale(1);
    frames(29);
    EXPECT_EQ(&level(), before);
    EXPECT_TRUE(blockPanel->activeSelf());
    EXPECT_FALSE(log.contains(LogLevel::Info, "Starting"));
    frames(1);
    EXPECT_TRUE(log.contains(LogLevel::Info, "Finish"));
    EXPECT_FALSE(blockPanel->activeSelf());
    EXPECT_EQ(engine.activeSceneIndex(), GetParam().opens);
    // The lost game already built the game scene once, so a retry makes it 2, while quitting
    // builds the mode selection for the first time.
    EXPECT_EQ(built[GetParam().opens], GetParam().opens == kGame ? 2 : 1);
}

// Both buttons are pressed again, so one of the late presses differs from the first; the first
// must still decide which screen opens.
TEST_P(AfterAGame, ASecondPressWhileLeavingIsIgnored) {
    (button().*GetParam().press)();
    button().RetryFromMainCanvas();
    button().QuitFromMainCanvas();
    // One frame more than the wait, so that a second upload or scene load right behind the first
    // would show in the counts.
    frames(31);
    const auto& lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const eng::LogLine& l) { return l.message == "Starting"; }),
              1);
    EXPECT_EQ(engine.activeSceneIndex(), GetParam().opens);
    EXPECT_EQ(built[kGame], GetParam().opens == kGame ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    , AfterAGame,
    ::testing::Values(Leave{"Retry", &IndependentButton::RetryFromMainCanvas, kGame, true},
                      Leave{"Quit", &IndependentButton::QuitFromMainCanvas, kSelect, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Navigation, BackFromTheTitleScreenOpensTheFirstScreen) {
    open(kTitle);
    button().Back();
    frames(1);
    EXPECT_EQ(engine.activeSceneIndex(), kFirst);
}

TEST_F(Navigation, StartOpensModeSelectionOnceAndSwitchesTheStartButtonOff) {
    open(kTitle);
    eng::Button* start = scenes().startButton.get();
    ASSERT_NE(start, nullptr);
    // Both controllers must mean the same button, found by its place as child 1 of the start
    // object; reordering those children breaks this.
    EXPECT_EQ(start, level().startBtn->gameObject().child(1)->getComponent<eng::Button>());
    button().StartGame();
    EXPECT_FALSE(start->interactable);
    frames(1);
    EXPECT_EQ(engine.activeSceneIndex(), kSelect);
    EXPECT_EQ(built[kSelect], 1);
}

struct GoingHome {
    const char* name;
    void (SceneController::*leave)();
    // Only whether this is null matters, as the test looks for "Finish" itself.
    const char* uploadLine;  // the items upload logs, the score upload does not
};

struct Home : Navigation, ::testing::WithParamInterface<GoingHome> {};

// Unlike leaving a game, there is no wait: the upload runs to its end inside the call, so the
// blocker is down before any frame has run. The title screen follows with the next frame.
TEST_P(Home, TheUploadRunsBehindTheBlockerBeforeTheTitleScreenOpens) {
    open(kSelect);
    (scenes().*GetParam().leave)();
    EXPECT_FALSE(blockPanel->activeSelf());  // the upload has ended and taken it down
    EXPECT_EQ(log.contains(LogLevel::Info, "Finish"), GetParam().uploadLine != nullptr);
    frames(1);
    EXPECT_EQ(engine.activeSceneIndex(), kTitle);
}

INSTANTIATE_TEST_SUITE_P(
    , Home,
    ::testing::Values(GoingHome{"FromTheSettings", &SceneController::SettingToHomeScreen, nullptr},
                      GoingHome{"FromTheShop", &SceneController::ShopToHomeScreen, "Finish"}),
    [](const auto& info) { return std::string(info.param.name); });

// The request is checked before it is called. The routine finishes within StartCoroutine, so its
// handle is no longer running on return, and it takes down the blocker that the test put up.
TEST_F(Navigation, TheBestScoreUploadOfTheCentralStateIsTheDatabasesAndEndsAtOnce) {
    ASSERT_TRUE(gm->postFFScoreRequest);
    blockPanel->setActive(true);
    eng::RoutineHandle upload = gm->StartCoroutine(gm->postFFScoreRequest());
    EXPECT_FALSE(upload.running());
    EXPECT_FALSE(blockPanel->activeSelf());
}

// The failure comes back within the call, and the blocker has to be down by then or the player
// could not go on.
TEST_F(Navigation, SignInWithoutAGamesServiceFailsAndGivesTheScreenBack) {
    FBManager::instance->Connect();
    EXPECT_FALSE(blockPanel->activeSelf());
    EXPECT_TRUE(log.contains(LogLevel::Error, "SignInOnClick: Failed to Sign into Play Games"));
    EXPECT_FALSE(gm->connected);
}

TEST_F(Navigation, SecondDatabaseAndSignInManagersDestroyThemselves) {
    DBManager* db = DBManager::instance.get();
    FBManager* fb = FBManager::instance.get();
    eng::GameObject* copies = engine.activeScene()->create("copies");
    engine.activeScene()->create("db", copies)->addComponent<DBManager>();
    engine.activeScene()->create("fb", copies)->addComponent<FBManager>();
    // The extra managers' objects are gone after one frame, and the instances must still be the
    // first ones. The names "db" and "fb" belong to the copies, so finding neither shows that
    // whole objects went, not just components.
    frames(1);
    EXPECT_EQ(DBManager::instance.get(), db);
    EXPECT_EQ(FBManager::instance.get(), fb);
    EXPECT_EQ(engine.find("db"), nullptr);
    EXPECT_EQ(engine.find("fb"), nullptr);
}

}  // namespace
}  // namespace game::navigation
