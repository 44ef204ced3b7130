// Pause and resume, and retry and quit from the pause screen.
#include <gtest/gtest.h>

#include "tests/game/screens/navigation_fixture.h"

namespace game::navigation {
namespace {

using eng::LogLevel;

// Drives the pause path from the game screen through SceneController and IndependentButton, then
// reads the outcome from GameManager's flags, the engine's time scale and the list of loaded
// scenes. Flags and time scale change inside the call, while scenes load and unload only as frames
// run, so the tests check the first group at once and the second after frames(). A game must be
// started through its prompt before a pause takes effect.
struct PauseGuard {
    const char* name;
    bool started, failed, finish;
};

struct PauseIgnored : Navigation, ::testing::WithParamInterface<PauseGuard> {};

TEST_P(PauseIgnored, OutsideARunningGamePauseDoesNothingAndGameTimeRuns) {
    open(kGame);
    if (GetParam().started) level().prompt(false)->StartGame();
    gm->failed = GetParam().failed;
    gm->finish = GetParam().finish;
    const double before = engine.time().time();
    scenes().ShowPauseScreen();
    frames(3);
    EXPECT_DOUBLE_EQ(engine.time().timeScale(), 1);
    // Three frames of 1/30 s add 0.1 s of game time only at scale 1; the tolerance absorbs
    // rounding in the sum.
    EXPECT_NEAR(engine.time().time() - before, 3 * kFrame, 1e-9);
    EXPECT_FALSE(gm->pauseScreenShowed);
    EXPECT_TRUE(level().pauseBtn->enabled());
    EXPECT_FALSE(loaded(kPause));
    // A pause that takes effect logs "True" at Info level, so a count of zero shows that the call
    // did not get that far.
    EXPECT_EQ(log.count(LogLevel::Info), 0);
}

// Each row breaks one condition: the first never starts the game, the other two start it and set a
// single end flag.
INSTANTIATE_TEST_SUITE_P(, PauseIgnored,
                         ::testing::Values(PauseGuard{"BeforeThePrompt", false, false, false},
                                           PauseGuard{"AfterAFailedGame", true, true, false},
                                           PauseGuard{"AfterAFinishedGame", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Navigation, PauseStopsGameTimeAndAddsThePauseScreenOnTopOfTheGame) {
    playGame();
    // The pause screen is built with a SceneController of its own, so the game's is remembered
    // here to tell which of the two ends up as the instance.
    SceneController* game = &scenes();
    scenes().ShowPauseScreen();
    EXPECT_DOUBLE_EQ(engine.time().timeScale(), 0);
    EXPECT_TRUE(gm->pauseScreenShowed);
    EXPECT_FALSE(level().pauseBtn->enabled());
    EXPECT_TRUE(log.contains(LogLevel::Info, "True"));
    const double stopped = engine.time().time();
    frames(3);
    EXPECT_TRUE(loaded(kPause));
    EXPECT_TRUE(loaded(kGame));
    // The active scene stays the game, which is why button() in the later tests creates its object
    // there and not on the pause screen.
    EXPECT_EQ(engine.activeSceneIndex(), kGame);
    EXPECT_EQ(SceneController::instance.get(), game);  // the pause screen's own one gave way
    EXPECT_DOUBLE_EQ(engine.time().time(), stopped);
}

TEST_F(Navigation, PauseWhileThePauseScreenIsUpLoadsNothingMore) {
    playGame();
    scenes().ShowPauseScreen();
    frames(3);
    // Drops the "True" of the first pause, so that the count below covers the second call alone.
    log.clear();
    scenes().ShowPauseScreen();
    frames(3);
    // loaded() cannot tell one copy of a screen from two; the build count can.
    EXPECT_EQ(built[kPause], 1);
    EXPECT_EQ(log.count(LogLevel::Info), 0);
}

TEST_F(Navigation, ResumeRestartsGameTimeAndRemovesThePauseScreen) {
    playGame();
    scenes().ShowPauseScreen();
    frames(3);
    button().HidePauseScreen();
    EXPECT_DOUBLE_EQ(engine.time().timeScale(), 1);
    EXPECT_TRUE(level().pauseBtn->enabled());
    EXPECT_FALSE(gm->pauseScreenShowed);
    // Time, button and flag are already back, but the pause scene is gone only after a frame has
    // run.
    frames(1);
    EXPECT_FALSE(loaded(kPause));
    EXPECT_TRUE(loaded(kGame));
    // The game can be paused again.
    scenes().ShowPauseScreen();
    EXPECT_TRUE(gm->pauseScreenShowed);
}

TEST_F(Navigation, ResumeWithoutThePauseScreenStillRestartsTimeAndTheButton) {
    playGame();
    // Sets up the paused state by hand without loading the pause scene, so resuming has nothing to
    // unload.
    engine.time().setTimeScale(0);
    level().pauseBtn->setEnabled(false);
    scenes().HidePauseScreen();
    EXPECT_DOUBLE_EQ(engine.time().timeScale(), 1);
    EXPECT_TRUE(level().pauseBtn->enabled());
    frames(1);
    EXPECT_TRUE(loaded(kGame));
}

TEST_F(Navigation, RetryFromThePauseScreenReloadsTheGameAtOnceWithRetryLevelSet) {
    playGame();
    // Both values differ from what a plain start leaves, which makes the reset of one and the
    // survival of the other visible below.
    gm->diffeculty = 7;
    gm->play = true;
    scenes().ShowPauseScreen();
    frames(3);
    button().Retry();
    EXPECT_TRUE(gm->retryLevel);
    EXPECT_FALSE(gm->pauseScreenShowed);
    EXPECT_EQ(gm->diffeculty, 0);
    EXPECT_DOUBLE_EQ(engine.time().timeScale(), 1);
    frames(1);
    // The first build came from playGame(), the second from the retry.
    EXPECT_EQ(built[kGame], 2);
    EXPECT_EQ(engine.activeSceneIndex(), kGame);
    EXPECT_FALSE(loaded(kPause));
    EXPECT_TRUE(gm->play);  // the tutorial is not shown again
    EXPECT_FALSE(level().gameRunning());
}

TEST_F(Navigation, RetryLevelStaysSetThroughLaterRetriesUntilTheGameIsQuit) {
    playGame();
    scenes().RetryFromPauseScreen();
    frames(1);
    level().prompt(false)->StartGame();
    gm->failed = true;
    button().RetryFromMainCanvas();
    // 31 frames are just over one second of game time. The builds so far are playGame(), the retry
    // from the pause screen and this one, three in all.
    frames(31);
    EXPECT_EQ(built[kGame], 3);
    EXPECT_TRUE(gm->retryLevel);
    level().prompt(false)->StartGame();
    gm->failed = true;
    button().QuitFromMainCanvas();
    EXPECT_FALSE(gm->retryLevel);
}

struct PausedQuit {
    const char* name;
    bool connected, online;
    // Counts the frames after Quit() up to and including the one in which mode selection opens.
    int framesToLeave;
};

struct QuitFromPause : Navigation, ::testing::WithParamInterface<PausedQuit> {};

// 6.5 s of real time are 195 frames; game time stands still all the while.
TEST_P(QuitFromPause, ThePauseScreenStaysUpUntilTheWaitIsOverThenModeSelectionOpens) {
    playGame();
    scenes().ShowPauseScreen();
    frames(3);
    gm->connected = GetParam().connected;
    system.online = GetParam().online;
    // Set beforehand so that the checks after Quit() see them being cleared.
    gm->retryLevel = gm->play = true;
    gm->diffeculty = 4;
    log.clear();
    button().Quit();
    EXPECT_TRUE(log.contains(LogLevel::Info, "Starting"));  // the upload is under way at once
    EXPECT_FALSE(gm->retryLevel);
    EXPECT_FALSE(gm->play);
    EXPECT_FALSE(gm->pauseScreenShowed);
    EXPECT_EQ(gm->diffeculty, 0);
    const double stopped = engine.time().time();
    // With 195 this runs 194 frames, one short of leaving. With 1 it runs none, so the checks
    // below look at the state straight after Quit().
    frames(GetParam().framesToLeave - 1);
    EXPECT_EQ(engine.activeSceneIndex(), kGame);
    EXPECT_TRUE(loaded(kPause));
    EXPECT_FALSE(level().pauseBtn->enabled());
    EXPECT_DOUBLE_EQ(engine.time().timeScale(), 0);
    EXPECT_DOUBLE_EQ(engine.time().time(), stopped);
    EXPECT_FALSE(saving->getBool("exit_save"));
    frames(1);
    EXPECT_EQ(engine.activeSceneIndex(), kSelect);
    EXPECT_FALSE(loaded(kPause));
    // Game time restarts only together with the change of screen, so the wait itself cannot depend
    // on game time.
    EXPECT_DOUBLE_EQ(engine.time().timeScale(), 1);
    EXPECT_TRUE(saving->getBool("exit_save"));
}

// The long wait needs both the sign-in and the network: 6.5 s at 30 frames a second give 195. With
// either one absent the very next frame leaves.
INSTANTIATE_TEST_SUITE_P(, QuitFromPause,
                         ::testing::Values(PausedQuit{"SignedInWithANetwork", true, true, 195},
                                           PausedQuit{"SignedInOffline", true, false, 1},
                                           PausedQuit{"OnlineNotSignedIn", false, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::navigation
