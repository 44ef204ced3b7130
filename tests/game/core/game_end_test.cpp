// The end of a game: banners, rewards, the best score and the Dodoz Udozi check.
#include "tests/game/core/end_fixture.h"
#include "engine/core/engine.h"
#include "tests/support/game_instances.h"

namespace game::testing {
namespace {

constexpr int kSecond = 30;  // frames

// ---- the end of a Zureza Zozezi game -------------------------------------------------------

struct RewardCase {
    int score, coins;
};

struct ZurezaZozeziReward : EndTest, ::testing::WithParamInterface<RewardCase> {};

TEST_P(ZurezaZozeziReward, TheScoreDecidesTheCoinsAndBelow1000NoAnimationPlays) {
    const RewardCase c = GetParam();
    buildGame(LevelMode::VivureVorira);
    gm->ff_highscore = 100000;
    gm->rewardedCoins = 10;
    gm->newCoinsAmount = 7;  // left from an earlier game: a game below 1000 must not touch it
    failWith(c.score);
    ASSERT_GE(framesUntilSettled(), 0);
    frames(kSecond);
    EXPECT_EQ(coins->credits, c.coins > 0 ? 1 : 0);
    EXPECT_EQ(gm->rewardedCoins, 10 + c.coins);
    EXPECT_EQ(gm->newCoinsAmount, c.coins > 0 ? c.coins : 7);
}

INSTANTIATE_TEST_SUITE_P(Scores, ZurezaZozeziReward,
                         ::testing::Values(RewardCase{999, 0}, RewardCase{1000, 1},
                                           RewardCase{1999, 1}, RewardCase{2000, 2},
                                           RewardCase{4999, 2}, RewardCase{5000, 3}),
                         [](const auto& info) {
                             return "Score" + std::to_string(info.param.score);
                         });

struct SequenceCase {
    int score, best;
    bool record;
    double settledAt;  // seconds after the failure
};

struct ZurezaZozeziSequence : EndTest, ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ZurezaZozeziSequence, BannerCoinsAndRetryFollowTheirWaits) {
    const SequenceCase c = GetParam();
    buildGame(LevelMode::VivureVorira, 2);
    gm->ff_highscore = c.best;
    failWith(c.score);
    frames();  // the end reads as such at once, in the language of the game
    EXPECT_TRUE(level->arGameOver->activeSelf());
    EXPECT_FALSE(level->enGameOver->activeSelf());
    const int settled = framesUntilSettled();
    EXPECT_NEAR(settled, c.settledAt * kSecond, 2);
    auto& recordBanner = level->arNewRecord;
    auto& luckBanner = level->arWishingLuckTitle;
    EXPECT_EQ(recordBanner->activeSelf(), c.record);
    EXPECT_EQ(luckBanner->activeSelf(), !c.record);
    EXPECT_FALSE(level->enNewRecord->activeSelf());
    EXPECT_FALSE(level->enWishingLuckTitle->activeSelf());
    frames();
    EXPECT_TRUE(level->retryBtn->activeSelf());
    EXPECT_TRUE(level->quitBtn->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZurezaZozeziSequence,
    ::testing::Values(SequenceCase{1500, 200, true, 5},    // a record with coins
                      SequenceCase{500, 200, true, 3},     // a record without coins
                      SequenceCase{1500, 1500, false, 3},  // an equal score is no record
                      SequenceCase{50, 200, false, 1}),
    [](const auto& info) {
        return "Score" + std::to_string(info.param.score) + "Best" +
               std::to_string(info.param.best);
    });

TEST_F(EndTest, TheCoinAnimationStartsWhenTheSequenceSaysSo) {
    const struct {
        int best;
        double triggerAt;
    } cases[] = {{100, 3}, {90000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.best);
        game::testing::forgetInstances();
        buildGame(LevelMode::VivureVorira);
        gm->ff_highscore = c.best;
        failWith(2500);
        int frame = 0;
        while (!gm->mainCoinsContainer->getBool("trigger") && frame < 10 * kSecond) {
            frames();
            ++frame;
        }
        EXPECT_NEAR(frame, c.triggerAt * kSecond, 2);
    }
}

TEST_F(EndTest, TheScoreDisplayMovesOntoItsFinalPlaceWhenTheGameFails) {
    buildGame(LevelMode::VivureVorira);
    failWith(120);
    EXPECT_EQ(level->scoreContainer->parent(), level->finalScorePos.get());
    EXPECT_FLOAT_EQ(level->scoreContainer->worldPosition().x, 2);
    EXPECT_FLOAT_EQ(level->scoreContainer->worldPosition().y, 7);
}

TEST_F(EndTest, OneGameEndsOnceAndRewardsOnce) {
    buildGame(LevelMode::VivureVorira);
    gm->ff_highscore = 100000;
    failWith(3000);
    // collectables still pending when the game failed report in later frames
    for (int i = 0; i < 10; ++i) {
        gm->hits = 11;
        gm->UpdateHUD();
        frames(kSecond / 2);
    }
    frames(5 * kSecond);
    EXPECT_EQ(gm->achievementsStarted(), 1);
    EXPECT_EQ(coins->credits, 1);
    EXPECT_EQ(gm->rewardedCoins, 2);
}

// ---- the best score ------------------------------------------------------------------------

int savedBest() {
    const auto saved = SaveSystem::LoadData();
    return saved ? saved->FFHighscore() : -1;
}

TEST_F(EndTest, ANewBestIsSavedAtOnceWithoutNetworkAndOnlyOnce) {
    buildGame(LevelMode::VivureVorira);
    gm->ff_highscore = 200;
    gm->scores = 300;
    level->StartCoroutine(gm->UpdateFFHighscore());
    EXPECT_EQ(gm->ff_highscore, 300);
    EXPECT_EQ(savedBest(), 300);
    // the later runs of a failed game find nothing higher and do not save
    gm->rewardedCoins = 55;
    level->StartCoroutine(gm->UpdateFFHighscore());
    frames();
    EXPECT_EQ(SaveSystem::LoadData()->RewardedCoins(), 0);
}

TEST_F(EndTest, AnEqualOrLowerScoreLeavesTheBestAlone) {
    buildGame(LevelMode::VivureVorira);
    for (int score : {200, 150}) {
        gm->ff_highscore = 200;
        gm->scores = score;
        level->StartCoroutine(gm->UpdateFFHighscore());
        frames();
        EXPECT_EQ(gm->ff_highscore, 200);
        EXPECT_EQ(savedBest(), 0);
    }
}

// A game closed while the upload still runs keeps its new best on this device too.
TEST_F(EndTest, WithNetworkTheNewBestIsSavedAtOnceAndAgainWhenTheUploadHasEnded) {
    buildGame(LevelMode::VivureVorira);
    gm->allowToConnect = true;
    int uploads = 0;
    gm->postFFScoreRequest = [&]() -> eng::Routine {
        ++uploads;
        co_await eng::waitSeconds(1);
        gm->errorFFPosting = true;
        gm->SaveData();  // as the real upload saves what came of it
    };
    gm->ff_highscore = 200;
    gm->scores = 300;
    level->StartCoroutine(gm->UpdateFFHighscore());
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(savedBest(), 300);
    frames(kSecond + 1);
    EXPECT_TRUE(SaveSystem::LoadData()->ErrorFFPosting());
}

// ---- the end of a Dodoz Udozi game ---------------------------------------------------------

struct DodozCase {
    DiffcultyLevel level;
    int score, coins;
};

struct DodozUdoziEnd : EndTest, ::testing::WithParamInterface<DodozCase> {};

TEST_P(DodozUdoziEnd, TheWhistleThenTheRewardOfTheDifficulty) {
    const DodozCase c = GetParam();
    buildGame(LevelMode::VivarIzozi);
    startGame();
    gm->level = c.level;
    gm->rewardedCoins = 4;
    gm->newCoinsAmount = 9;  // from an earlier game: never credited again
    gm->scores = c.score;
    frames(kSecond);
    EXPECT_TRUE(silent());
    gm->totalScores = 0;  // the spawner has released the last fruit
    int frame = 0;
    while (!playing("Finish Whistle") && frame < kSecond) {
        frames();
        ++frame;
    }
    EXPECT_LE(frame, 0.2 * kSecond + 1);
    frames(2 * kSecond - 2);
    EXPECT_FALSE(gm->finish);
    frames(3);
    EXPECT_TRUE(gm->finish);
    const bool success = c.score >= 100;
    EXPECT_EQ(playing("Vectory"), success);
    EXPECT_EQ(level->enExcellent->activeSelf(), success);
    EXPECT_FALSE(level->arExcellent->activeSelf());
    EXPECT_EQ(level->activateButton, !success);
    const int settled = framesUntilSettled();
    EXPECT_NEAR(settled, success ? 4 * kSecond : 0, 2);
    frames(kSecond);
    EXPECT_TRUE(level->retryBtn->activeSelf());
    EXPECT_EQ(coins->credits, success ? 1 : 0);
    EXPECT_EQ(gm->rewardedCoins, 4 + c.coins);
}

INSTANTIATE_TEST_SUITE_P(
    Difficulties, DodozUdoziEnd,
    ::testing::Values(
        DodozCase{DiffcultyLevel::EASY, 99, 0}, DodozCase{DiffcultyLevel::EASY, 100, 0},
        DodozCase{DiffcultyLevel::NORMAL, 99, 0}, DodozCase{DiffcultyLevel::NORMAL, 100, 0},
        DodozCase{DiffcultyLevel::GRADUAL, 99, 0}, DodozCase{DiffcultyLevel::GRADUAL, 100, 0},
        DodozCase{DiffcultyLevel::HARD, 99, 0}, DodozCase{DiffcultyLevel::HARD, 100, 1},
        DodozCase{DiffcultyLevel::VERYHARD, 99, 0}, DodozCase{DiffcultyLevel::VERYHARD, 500, 2}),
    [](const auto& info) {
        return std::string(name(info.param.level)) + "Score" + std::to_string(info.param.score);
    });

TEST_F(EndTest, ADodozUdoziCheckStopsWithItsScreenSoTheNextGameEndsOnce) {
    buildGame(LevelMode::VivarIzozi);
    GameManager* managers = gm;
    engine.keepAcrossScenes(&gm->gameObject());
    frames(kSecond);
    // retry from the pause screen: the game screen is built again before its game ended
    engine.loadScene(0);
    frames(2);
    gm = managers;
    addSounds();
    addCoinCounter();
    // both starters of the new screen's check may run: the screen's and the central state's
    gm->startVivarIzoziCheck(*level);
    gm->startVivarIzoziCheck(*level);
    startGame();
    gm->level = DiffcultyLevel::HARD;
    gm->scores = 150;
    gm->totalScores = 0;
    frames(10 * kSecond);
    EXPECT_EQ(coins->credits, 1);
    EXPECT_EQ(gm->rewardedCoins, 1);
}

}  // namespace
}  // namespace game::testing
