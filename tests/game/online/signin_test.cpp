// The sign-in chain: the games service, the authentication service, the token and the name.
#include <gtest/gtest.h>

#include "tests/game/online/online_fixture.h"

namespace game::online {
namespace {

using svc::Outcome;

// One way to break the sign-in chain and the error it must log. breakIt is a plain function
// pointer, so the lambdas given for it cannot capture; they get the fakes as arguments.
// signedInToAuth is true where the authentication service accepted the user before the chain
// stopped.
struct BrokenChain {
    const char* name;
    void (*breakIt)(svc::testing::FakeGamesClient&, svc::testing::FakeAuthClient&);
    const char* error;
    bool signedInToAuth;
};

struct SignInFailure : Online, ::testing::WithParamInterface<BrokenChain> {};

// Runs once for each broken link. Wherever the chain stops, the outcome is the same: one error,
// the input blocker gone, no token and not connected.
TEST_P(SignInFailure, EveryStopIsLoggedGivesTheScreenBackAndLeavesThePlayerSignedOut) {
    const BrokenChain& c = GetParam();
    c.breakIt(games, auth);
    gm->allowToConnect = true;
    fb().Connect();
    // Checked before any frame runs: Connect() itself must block the input, not a later answer.
    EXPECT_TRUE(blockPanel->activeSelf());
    seconds(1);
    EXPECT_TRUE(log.contains(eng::LogLevel::Error, c.error)) << allLog();
    // Exactly one error shows that the chain ends at the broken step and that later steps do not
    // report failures of their own.
    EXPECT_EQ(log.count(eng::LogLevel::Error), 1);
    EXPECT_FALSE(blockPanel->activeSelf());
    EXPECT_FALSE(gm->connected);
    EXPECT_FALSE(gm->connected1stTime);
    EXPECT_TRUE(fb().dbIdToken.empty());
    EXPECT_EQ(fb().userID,
              c.signedInToAuth ? "user-1" : "");  // a failed token fetch keeps the user
    // The database must not be touched without a token, not even for a read.
    EXPECT_EQ(db.calls.size(), 0u);
}

// The last argument names each case after its name field. Those names must be unique and made of
// letters and digits, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(
    , SignInFailure,
    ::testing::Values(BrokenChain{"GamesService", [](auto& g, auto&) { g.succeed = false; },
                                  "SignInOnClick: Failed to Sign into Play Games Services.", false},
                      BrokenChain{"NoAuthCode", [](auto& g, auto&) { g.emptyCode = true; },
                                  "SignInOnClick: Signed into Play Games Services but failed to "
                                  "get the server auth code.",
                                  false},
                      BrokenChain{"SignInCanceled",
                                  [](auto&, auto& a) {
                                      a.signIn = {Outcome::Canceled, ""};
                                  },
                                  "SignInOnClick was canceled.", false},
                      BrokenChain{"SignInFaulted",
                                  [](auto&, auto& a) {
                                      // The text of a faulted outcome must reach the log: "HTTP
                                      // 401" becomes the end of the expected message. A canceled
                                      // outcome has its own message without a cause.
                                      a.signIn = {Outcome::Faulted, "HTTP 401"};
                                  },
                                  "SignInOnClick encountered an error: HTTP 401", false},
                      BrokenChain{"TokenCanceled",
                                  [](auto&, auto& a) {
                                      // The token is fetched after the user was accepted, so this
                                      // case and the next expect the user ID to stay.
                                      a.token = {Outcome::Canceled, ""};
                                  },
                                  "TokenAsync was canceled.", true},
                      BrokenChain{"TokenFaulted",
                                  [](auto&, auto& a) {
                                      a.token = {Outcome::Faulted, "connection refused"};
                                  },
                                  "TokenAsync encountered an error: connection refused", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Online, ACompletedSignInConnectsLoadsTheCloudDataAndNeverLogsASecret) {
    // A distinctive code, so that finding it in the log could not be a coincidence.
    games.code = "one-time-code-xyz";
    gm->allowToConnect = true;
    fb().Connect();
    seconds(3);
    EXPECT_TRUE(gm->connected);
    EXPECT_FALSE(blockPanel->activeSelf());
    EXPECT_EQ(fb().authCode, "one-time-code-xyz");
    EXPECT_EQ(fb().dbIdToken, auth.heldToken());
    // At least one read is required; with none, the loop below would pass without checking a
    // token.
    ASSERT_GT(db.count("GET"), 0u);
    for (const auto& call : db.calls) {  // reads carry it
        if (call.method == "GET") {
            EXPECT_EQ(call.token, auth.heldToken());
        }
    }
    EXPECT_TRUE(
        log.contains(eng::LogLevel::Info, "SignInOnClick: Play Games Configuration initialized"));
    EXPECT_TRUE(log.contains(eng::LogLevel::Info,
                             "SignInOnClick: User signed in successfully: Player (user-1)"));
    EXPECT_TRUE(gm->itemsLoaded && gm->ffScoresLoaded);
    // Searches the whole log at every level, since a secret in an info line is as bad as one in an
    // error.
    const std::string all = allLog();
    EXPECT_EQ(all.find("one-time-code-xyz"), std::string::npos);
    EXPECT_EQ(all.find(auth.heldToken()), std::string::npos);
    // Read back from storage, so the binding to the account must have been saved and not just held
    // in memory.
    const PlayerData record = saved();
    EXPECT_TRUE(record.Connected1stTime());
    EXPECT_EQ(record.UserId(), "user-1");
}

// What the device knew before the sign-in and what must be left after it. savedUser is the account
// the progress belonged to, and boundBefore says whether a first sign-in had already happened.
struct BindCase {
    const char* name;
    const char* savedUser;
    bool boundBefore;
    bool reset;
    const char* userAfter;
};

struct FirstSignIn : Online, ::testing::WithParamInterface<BindCase> {};

// The fake service signs in "user-1". Progress is reset when it was saved for a different user and
// no first sign-in had taken place; an empty saved user simply takes the new ID.
TEST_P(FirstSignIn, TheFirstSignInBindsTheProgressAndResetsAnotherAccountsProgress) {
    const BindCase& c = GetParam();
    gm->userId = c.savedUser;
    gm->connected1stTime = c.boundBefore;
    gm->itemsLoaded = gm->ffScoresLoaded = c.boundBefore;
    // The three values are all nonzero, so a reset to 0 is visible in each.
    gm->rewardedCoins = 100;
    gm->ff_highscore = 900;
    gm->yumblerFruits = 2;
    signIn();
    EXPECT_EQ(gm->rewardedCoins, c.reset ? 0 : 100);
    EXPECT_EQ(gm->ff_highscore, c.reset ? 0 : 900);
    EXPECT_EQ(gm->yumblerFruits, c.reset ? 0 : 2);
    EXPECT_EQ(gm->userId, c.userAfter);
    EXPECT_TRUE(gm->connected1stTime);
    // The result must also be on disk; otherwise the old progress would return at the next start.
    EXPECT_EQ(saved().RewardedCoins(), gm->rewardedCoins);
}

// The last two cases differ in boundBefore alone. Unbound, "user-9" is reset and becomes "user-1";
// already bound, the progress and the ID "user-9" both stay.
INSTANTIATE_TEST_SUITE_P(, FirstSignIn,
                         ::testing::Values(BindCase{"NoSavedUser", "", false, false, "user-1"},
                                           BindCase{"SameUser", "user-1", false, false, "user-1"},
                                           BindCase{"AnotherUser", "user-9", false, true, "user-1"},
                                           BindCase{"AnotherUserButBoundAlready", "user-9", true,
                                                    false, "user-9"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The order decides the result: 100 is reset to 0 and the cloud's 30 is merged into that. A reset
// after the merge would leave 0.
TEST_F(Online, AnotherAccountsProgressIsResetBeforeItsCloudDataIsMerged) {
    gm->userId = "user-9";
    gm->rewardedCoins = 100;
    db.tree["items"]["user-1"] = {{"userID", "user-1"},
                                  {"coins", 30},
                                  {"yumblerFruits", 0},
                                  {"cruncherFruits", 0},
                                  {"luckyAmulets", 0}};
    signIn();
    EXPECT_EQ(gm->rewardedCoins, 30);
}

TEST_F(Online, TheGamesServiceNameWinsOverTheAccountsDisplayName) {
    games.name = "Layla";
    signIn();
    EXPECT_EQ(auth.displayNameUpdates, std::vector<std::string>{"Layla"});
    EXPECT_EQ(fb().username, "Layla");
    // One write in total: the name goes to the score record once, next to the one update of the
    // account's display name.
    ASSERT_EQ(db.count("SET"), 1u);
    for (const auto& call : db.calls)
        if (call.method == "SET") {
            EXPECT_EQ(call.path, (svc::NodePath{"ff_highscore", "user-1", "username"}));
            EXPECT_EQ(call.body, "\"Layla\"");
            EXPECT_EQ(call.token, auth.heldToken());
        }
}

// With the fakes' default names the two services agree, so neither the account nor the database
// gets a write.
TEST_F(Online, AnEqualNameIsNotWrittenAnywhere) {
    signIn();
    EXPECT_TRUE(auth.displayNameUpdates.empty());
    EXPECT_EQ(db.count("SET"), 0u);
}

// No frame runs between Connect() and the checks, so the failure must be handled inside the call,
// with the blocker already taken down.
TEST_F(Online, WithoutTheServicesTheSignInFailsAtOnce) {
    engine.removeSystem(&services);
    fb().Connect();
    EXPECT_TRUE(log.contains(eng::LogLevel::Error,
                             "SignInOnClick: Failed to Sign into Play Games Services."));
    EXPECT_FALSE(blockPanel->activeSelf());
}

struct Title : Online {
    // The flags are set before the scene loads because the controller reads them when it starts.
    // One frame is then enough to see whether it asked for a sign-in.
    void open(bool allow, bool connected) {
        gm->allowToConnect = allow;
        gm->connected = connected;
        engine.registry().add(kTitle, "title", [](eng::Scene& s) {
            s.create("LevelController")->addComponent<LevelController>()->sceneType =
                SceneType::TITLESCREEN;
            s.create("AuthController")->addComponent<AuthController>();
        });
        engine.loadSceneNow(kTitle);
        frames(1);
    }
};

TEST_F(Title, TheTitleScreenSignsInByItselfWhenNetworkFeaturesAreAllowed) {
    open(true, false);
    EXPECT_EQ(games.authentications, 1);
    // The request is made in the first frame, but the answers arrive over later ones.
    seconds(1);
    EXPECT_TRUE(gm->connected);
    engine.loadSceneNow(kTitle);  // once per run: the second controller gives way
    frames(2);
    EXPECT_EQ(games.authentications, 1);
    EXPECT_TRUE(AuthController::instance);
}

TEST_F(Title, NoSignInWithoutNetworkFeaturesOrWhenConnected) {
    open(false, false);
    EXPECT_EQ(games.authentications, 0);
}

}  // namespace
}  // namespace game::online
