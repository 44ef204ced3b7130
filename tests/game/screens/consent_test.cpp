// The consent asked before the first Zureza Zozezi game.
#include <gtest/gtest.h>

#include <climits>

#include "game/screens/implement_func_on_animation.h"
#include "tests/game/screens/navigation_fixture.h"

namespace game::navigation {
namespace {

// None stands for a case in which the gate must not come up at all, so there is nothing to answer.
enum class Answer { None, Right, Wrong };

// One row: the player's state before the press, the answer given at the gate, then what must have
// happened two frames later.
struct LeaderboardCase {
    const char* name;
    bool allowToConnect, connected, parentalGate, agreementAccepted;
    Answer answer;
    bool leaderboard, agreement, signInTried;
};

struct LeaderboardGate : Navigation, ::testing::WithParamInterface<LeaderboardCase> {};

// The gate is checked at once, before and after the answer, and the screens two frames later. For
// example GateRight starts with allowToConnect and agreementAccepted off and the gate on: the gate
// comes up, the right answer closes it, and the agreement is loaded while the mode selection stays
// the active scene.
TEST_P(LeaderboardGate, TheLeaderboardOpensOnlyForASignedInPlayer) {
    const LeaderboardCase& c = GetParam();
    open(kSelect);
    gm->allowToConnect = c.allowToConnect;
    gm->connected = c.connected;
    gm->parentalGate = c.parentalGate;
    gm->agreementAccepted = c.agreementAccepted;
    scenes().HighscoreScreen();
    EXPECT_EQ(gate->gameObject().activeSelf(), c.answer != Answer::None);
    if (c.answer != Answer::None) answerGate(c.answer == Answer::Right);
    // a wrong answer leaves the gate up with a new sum
    EXPECT_EQ(gate->gameObject().activeSelf(), c.answer == Answer::Wrong);
    frames(2);
    EXPECT_EQ(engine.activeSceneIndex(), c.leaderboard ? kLeaderboard : kSelect);
    EXPECT_EQ(loaded(kAgreement), c.agreement);
    EXPECT_EQ(gm->agreementScreenShowed, c.agreement);
    // A sign-in attempt is recognised by the error it logs under this name, so renaming that
    // message breaks the check.
    EXPECT_EQ(log.contains(eng::LogLevel::Error, "SignInOnClick"), c.signInTried);
}

// With allowToConnect on, the leaderboard opens whether or not the player is connected. With it
// off, the agreement opens unless it was accepted before, and a gate that is on must first be
// answered rightly. The empty first argument leaves the test names without a prefix.
INSTANTIATE_TEST_SUITE_P(
    , LeaderboardGate,
    ::testing::Values(
        // allow, connected, gate, accepted, answer -> leaderboard, agreement, sign-in
        LeaderboardCase{"SignedIn", true, true, true, false, Answer::None, true, false, false},
        // the leaderboard opens and signs in itself (the leaderboard tests show how)
        LeaderboardCase{"NotSignedIn", true, false, true, true, Answer::None, true, false, false},
        LeaderboardCase{"GateRight", false, false, true, false, Answer::Right, false, true, false},
        LeaderboardCase{"GateRightAccepted", false, false, true, true, Answer::Right, false, false,
                        false},
        LeaderboardCase{"GateWrong", false, false, true, false, Answer::Wrong, false, false, false},
        LeaderboardCase{"NoGate", false, false, false, false, Answer::None, false, true, false},
        LeaderboardCase{"NoGateAccepted", false, false, false, true, Answer::None, false, false,
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Navigation, TheAgreementAskedForTwiceInAFrameLoadsOnceAndBlocksTheButtonsUntilAnswered) {
    open(kSelect);
    auto* mode = engine.find("modeButton")->getComponent<eng::Button>();
    // With the gate off HighscoreScreen goes straight to the agreement, which makes the next call
    // the second request within one frame.
    gm->parentalGate = false;
    scenes().HighscoreScreen();
    scenes().LoadSignInAgreement();
    // Blocked from the request on, before a frame has run, so the mode button cannot be pressed
    // while the agreement is still loading.
    EXPECT_FALSE(mode->interactable);
    frames(3);
    EXPECT_EQ(built[kAgreement], 1);
    EXPECT_EQ(engine.activeSceneIndex(), kSelect);
    scenes().LoadSignInAgreement();  // while it is up
    frames(3);
    EXPECT_EQ(built[kAgreement], 1);
    EXPECT_FALSE(mode->interactable);
    // The answer frees the buttons and clears agreementScreenShowed at once; the agreement's scene
    // is gone a frame later.
    engine.find("decline")->getComponent<IndependentButton>()->AgreementButton();
    EXPECT_TRUE(mode->interactable);
    EXPECT_FALSE(gm->agreementScreenShowed);
    frames(1);
    EXPECT_FALSE(loaded(kAgreement));
    EXPECT_TRUE(loaded(kSelect));
}

struct AgreementAnswer : Navigation, ::testing::WithParamInterface<bool> {};

TEST_P(AgreementAnswer, TheAnswerSetsTheNetworkFeaturesAndIsSaved) {
    const bool accept = GetParam();
    open(kSelect);
    // Both start as the opposite of the expected result, so an answer that set nothing would fail.
    gm->allowToConnect = gm->showInLeaderBoard = !accept;
    scenes().LoadSignInAgreement();
    frames(2);
    // Drops what was logged so far, so that a sign-in error found below comes from the answer
    // itself.
    log.clear();
    engine.find(accept ? "accept" : "decline")
        ->getComponent<IndependentButton>()
        ->AgreementButton();
    EXPECT_EQ(gm->allowToConnect, accept);
    EXPECT_EQ(gm->showInLeaderBoard, accept);
    EXPECT_EQ(gm->agreementAccepted, accept);  // declining never clears an earlier yes
    EXPECT_TRUE(gm->askedToConnect);
    EXPECT_EQ(log.contains(eng::LogLevel::Error, "SignInOnClick"), accept);
    // The test never saves, so the record read back here was written by the button.
    const PlayerData record = saved();
    EXPECT_EQ(record.AllowToConnect(), accept);
    EXPECT_TRUE(record.AskedToConnect());
    frames(1);
    EXPECT_FALSE(loaded(kAgreement));
}

INSTANTIATE_TEST_SUITE_P(, AgreementAnswer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Accept" : "Decline"; });

// The mode selection screen's animation asks before the first Zureza Zozezi game.
struct FirstTrip : Navigation {
    // Added to an object of the mode selection scene, so it is to be used only while that scene is
    // loaded.
    ImplementFuncOnAnimation* hooks = nullptr;
    void SetUp() override {
        Navigation::SetUp();
        open(kSelect);
        hooks = engine.activeScene()->create("modes")->addComponent<ImplementFuncOnAnimation>();
    }
    // The slide-in is the sign that the press led on to the game instead of to a question.
    bool slidIn() const {
        return TransitionController::instance->canvasSliderIn->getBool("scroll_in");
    }
};

// Bringing up the gate does not count as asking: askedToConnect turns true with the answer, and is
// in the save before the next frame. The press itself neither slides in nor starts the game.
TEST_F(FirstTrip, WithTheGateOnARightAnswerOpensTheAgreementAndSavesTheQuestionAsAsked) {
    hooks->TransitionToVivureVorira();
    EXPECT_TRUE(gate->gameObject().activeSelf());
    EXPECT_FALSE(gm->askedToConnect);
    answerGate(true);
    EXPECT_TRUE(gm->askedToConnect);
    EXPECT_TRUE(saved().AskedToConnect());
    frames(2);
    EXPECT_TRUE(loaded(kAgreement));
    EXPECT_FALSE(slidIn());
    EXPECT_FALSE(level().gameStarted);
}

// The flag is set in memory while the saved record still says no. The second press goes by the
// flag in memory: no gate, and the slide-in and the game start at once.
TEST_F(FirstTrip, AWrongAnswerStillCountsAsAskedSoTheNextPressGoesToTheGame) {
    hooks->TransitionToVivureVorira();
    answerGate(false);
    EXPECT_TRUE(gate->gameObject().activeSelf());  // a new sum, until the player closes it
    gate->Close();
    EXPECT_TRUE(gm->askedToConnect);
    EXPECT_FALSE(saved().AskedToConnect());  // saved with the next save only
    frames(2);
    EXPECT_FALSE(loaded(kAgreement));
    EXPECT_FALSE(slidIn());
    hooks->TransitionToVivureVorira();
    EXPECT_FALSE(gate->gameObject().activeSelf());
    EXPECT_TRUE(slidIn());
    EXPECT_TRUE(level().gameStarted);
}

// With no answer to wait for, the press itself saves the question as asked; the agreement follows
// within two frames.
TEST_F(FirstTrip, WithTheGateOffTheAgreementOpensAtOnce) {
    gm->parentalGate = false;
    hooks->TransitionToVivureVorira();
    EXPECT_FALSE(gate->gameObject().activeSelf());
    EXPECT_TRUE(saved().AskedToConnect());
    frames(2);
    EXPECT_TRUE(loaded(kAgreement));
}

// Both values of askedToConnect are tried on the title screen, since on the mode selection one
// would start the game and the other would bring up the gate. Here neither may do anything.
TEST_F(Navigation, ZurezaZozeziIsChosenOnlyOnTheModeSelectionScreen) {
    open(kTitle);
    auto* hooks = engine.activeScene()->create("modes")->addComponent<ImplementFuncOnAnimation>();
    gm->askedToConnect = true;
    hooks->TransitionToVivureVorira();
    gm->askedToConnect = false;
    hooks->TransitionToVivureVorira();
    frames(2);
    EXPECT_FALSE(level().gameStarted);
    EXPECT_FALSE(gate->gameObject().activeSelf());
    EXPECT_FALSE(loaded(kAgreement));
}

TEST_F(FirstTrip, TheSlideInOpensZurezaZozeziAtTheGradualDifficulty) {
    // Starts from another difficulty, so GRADUAL can come only from the call. It is set at once,
    // while the scene changes a frame later.
    gm->level = DiffcultyLevel::HARD;
    hooks->StartVivureVorira();
    EXPECT_EQ(gm->level, DiffcultyLevel::GRADUAL);
    frames(1);
    EXPECT_EQ(engine.activeScene()->name(), "Zureza Zozezi");
}

// The amount is not used up by being credited: 10 + 50 + 50 = 110, with newCoinsAmount still 50.
// An animation with one event too many therefore pays out twice.
TEST_F(Navigation, EveryCoinAnimationEventCreditsTheAmountAgain) {
    auto* coins = engine.activeScene()->create("coins")->addComponent<ImplementFuncOnAnimation>();
    gm->rewardedCoins = 10;
    gm->newCoinsAmount = 50;
    coins->AddCoinsAmount();
    coins->AddCoinsAmount();
    EXPECT_EQ(gm->rewardedCoins, 110);
    EXPECT_EQ(gm->newCoinsAmount, 50);
    EXPECT_EQ(saved().RewardedCoins(), 110);

    // Adding the 50 would pass INT_MAX by 30, and signed overflow is undefined in C++, so the sum
    // has to be limited before it is stored.
    gm->rewardedCoins = INT_MAX - 20;  // a rich player's coins stop at the most an int holds
    coins->AddCoinsAmount();
    EXPECT_EQ(gm->rewardedCoins, INT_MAX);
    EXPECT_EQ(saved().RewardedCoins(), INT_MAX);
}

// The button passed as argument names the boolean and sits on the animator's object; the one
// called is another button.
TEST_F(Navigation, AToggledBooleanFallsBackAfterItsPulseOfGameTime) {
    auto* target = engine.activeScene()->create("target")->addComponent<eng::Animator>();
    target->addBool("wiggle");
    IndependentButton* parameter = target->gameObject().addComponent<IndependentButton>();
    parameter->animatorParameter = "wiggle";
    IndependentButton& caller = button();
    // With game time stopped the pulse cannot run out, however many frames pass; one frame at
    // normal speed is enough to end it.
    engine.time().setTimeScale(0);
    caller.ToggleAnimation(*parameter);
    frames(5);
    EXPECT_TRUE(target->getBool("wiggle"));  // no game time has passed
    engine.time().setTimeScale(1);
    frames(1);
    EXPECT_FALSE(target->getBool("wiggle"));
    // TriggerAnimation sets the same boolean without a pulse: it is still on after five frames of
    // running game time.
    caller.TriggerAnimation(*parameter);
    frames(5);
    EXPECT_TRUE(target->getBool("wiggle"));
}

}  // namespace
}  // namespace game::navigation
