// The uploads of the score and inventory records: when they go, what they show and save.
#include <gtest/gtest.h>

#include "tests/game/online/online_fixture.h"

namespace game::online {
namespace {

using Fault = svc::testing::FakeDatabaseClient::Fault;
using Request = eng::Routine (DBManager::*)();

// How the fake database treats the next PUT: Answers leaves it alone, the other two queue a fault
// that one upload uses up.
enum class Server { Answers, Fails, Hangs };

struct UploadCase {
    const char* name;
    // signedInBefore goes into connected1stTime, which is apart from the present connected state.
    // merged sets both loaded flags, so neither kind of upload is held back by the other's merge.
    bool connected, reachable, signedInBefore, merged;
    Server server;
    bool sent;
    const char* indicator;  // the saving indicator's last trigger ("none": untouched)
    int errorFlag;          // 0 cleared, 1 set, -1 left as it was
};

// The bool picks the inventory or the score upload, so the seven cases run twice and make fourteen
// tests.
struct Uploads : Online, ::testing::WithParamInterface<std::tuple<UploadCase, bool>> {
    bool items() const { return std::get<1>(GetParam()); }
    Request request() const {
        return items() ? &DBManager::PostItemsRequest : &DBManager::PostFFScoreRequest;
    }
    // Returns a reference because the test both seeds the flag and reads it back, always the one
    // belonging to the chosen upload.
    bool& errorFlag() const { return items() ? gm->errorItemPosting : gm->errorFFPosting; }
};

TEST_P(Uploads, EachCaseEndsInItsLookAndFlagAndAlwaysGivesTheScreenBack) {
    const UploadCase& c = std::get<0>(GetParam());
    // Signs in first and overrides the state afterwards, since the sign-in itself sets the
    // connection and merge flags.
    signIn();
    gm->connected = c.connected;
    gm->connected1stTime = c.signedInBefore;
    gm->itemsLoaded = gm->ffScoresLoaded = c.merged;
    system.online = c.reachable;
    // Seeds the opposite of what is expected. Case 0 starts true and must become false, case 1
    // starts false and must become true, and -1 starts true and must stay true.
    errorFlag() = c.errorFlag != 1;  // the case must set, clear or keep it
    if (c.server == Server::Fails) db.failNext("PUT", {Fault::Kind::Error, "HTTP 500"});
    if (c.server == Server::Hangs) db.failNext("PUT", {Fault::Kind::Hang});
    // Switched on by hand, so that finding it off later proves the upload released the screen even
    // when nothing was sent.
    blockPanel->setActive(true);
    log.clear();
    const size_t putsBefore = db.count("PUT");
    upload(request());
    EXPECT_EQ(db.count("PUT") - putsBefore, c.sent ? 1u : 0u);
    EXPECT_EQ(indicator(), c.indicator);
    EXPECT_EQ(errorFlag(), c.errorFlag != 0);
    EXPECT_FALSE(blockPanel->activeSelf());
    // Just the inventory upload logs these two lines, and it does so in every case, including
    // those that send nothing.
    EXPECT_EQ(log.contains(eng::LogLevel::Info, "Starting"), items());
    EXPECT_EQ(log.contains(eng::LogLevel::Info, "Finish"), items());
    // For -1 the flag was left alone, so there is no saved value to expect.
    if (c.errorFlag >= 0) {
        EXPECT_EQ(items() ? saved().ErrorItemPosting() : saved().ErrorFFPosting(),
                  c.errorFlag == 1);
    }
}

// Two cases are told apart only by signedInBefore: signed out after an earlier sign-in sets the
// error flag without touching the indicator, while never signed in changes neither.
INSTANTIATE_TEST_SUITE_P(
    , Uploads,
    ::testing::Combine(
        ::testing::Values(
            // connected, reachable, signed in before, merged, server -> sent, indicator, error flag
            UploadCase{"Succeeds", true, true, true, true, Server::Answers, true, "exit_save", 0},
            UploadCase{"ServerError", true, true, true, true, Server::Fails, true, "error", 1},
            UploadCase{"ServerHangs", true, true, true, true, Server::Hangs, true, "error", 1},
            UploadCase{"Offline", true, false, true, true, Server::Answers, false, "no_internet",
                       1},
            UploadCase{"SignedOutAfterASignIn", false, true, true, true, Server::Answers, false,
                       "none", 1},
            UploadCase{"NotMergedYet", true, true, true, false, Server::Answers, false, "none", -1},
            UploadCase{"NeverSignedIn", false, true, false, true, Server::Answers, false, "none",
                       -1}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "Items" : "Score");
    });

TEST_F(Online, TheScoreRecordIsOneCompactObjectPutUnderTheSignedInIdWithTheToken) {
    signIn();
    gm->userId = "someone-saved-before";  // the path follows the record, not the save file
    gm->ff_highscore = 321;
    gm->showInLeaderBoard = true;
    fb().username = "Zed \"the\" \xF0\x9F\x8D\x8E";  // quotes and an emoji
    upload(&DBManager::PostFFScoreRequest);
    const auto& put = db.calls.back();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.path, (svc::NodePath{"ff_highscore", "user-1"}));
    // Compared as text, so key order, the lack of spaces, the escaped quotes and the emoji's raw
    // UTF-8 bytes are all fixed by this test.
    EXPECT_EQ(put.body,
              "{\"userID\":\"user-1\",\"username\":\"Zed \\\"the\\\" "
              "\xF0\x9F\x8D\x8E\",\"highscore\":321,\"postData\":true}");
    EXPECT_EQ(put.token, auth.heldToken());
    // The same six seconds after which an upload to a hanging server ends as a failure.
    EXPECT_DOUBLE_EQ(put.timeout, 6);
    EXPECT_EQ(db.root, "http://cloud.test/");
}

TEST_F(Online, TheItemsRecordIsASnapshotOfTheInventory) {
    signIn();
    gm->rewardedCoins = 40;
    gm->yumblerFruits = 2;
    gm->cruncherFruits = 1;
    gm->itemAmulet = 3;
    upload(&DBManager::PostItemsRequest);
    EXPECT_EQ(db.calls.back().path, (svc::NodePath{"items", "user-1"}));
    EXPECT_EQ(db.calls.back().body,
              "{\"userID\":\"user-1\",\"coins\":40,\"yumblerFruits\":2,\"cruncherFruits\":1,"
              "\"luckyAmulets\":3}");
}

TEST_F(Online, ALongNameIsStoredCutToWhatTheCloudKeepsAndStillMakesJson) {
    signIn();
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "\xD8\xB9\"";  // Arabic letters and quotes, 200 characters
    fb().username = name;
    upload(&DBManager::PostFFScoreRequest);
    // Parsing throws on malformed text, which covers the escaping: every quote takes two bytes in
    // the body, so a cut made after escaping could split one.
    const auto record = nlohmann::json::parse(db.calls.back().body);
    const std::string stored = record["username"];
    // A pair is three bytes but two characters, so 64 characters are 96 bytes. Cutting at 64 bytes
    // would end in the middle of a letter, after 21 pairs and one stray byte.
    EXPECT_EQ(stored, name.substr(0, 32 * 3));  // 64 characters: 32 pairs of a letter and a quote
    EXPECT_EQ(indicator(), "exit_save");
}

TEST_F(Online, ASuccessfulUploadEndsTwoSecondsAfterTheAnswer) {
    signIn();
    const double took = upload(&DBManager::PostFFScoreRequest);
    // The lower bound is the closing wait; the upper one leaves room for the few frames that the
    // request and its answer take.
    EXPECT_GE(took, 2.0);
    EXPECT_LT(took, 2.3);
}

TEST_F(Online, AHangingServerCountsAsAFailureAfterSixSecondsAndNoFrameWaitsForIt) {
    signIn();
    db.failNext("PUT", {Fault::Kind::Hang});
    const int64_t before = engine.time().frameCount();
    const double took = upload(&DBManager::PostItemsRequest);
    EXPECT_NEAR(took, 6.0, 0.1);
    // 180 frames in six seconds is 30 a second; an upload that blocked on the server would leave
    // the count nearly still.
    EXPECT_GE(engine.time().frameCount() - before, 180);  // the game kept running its frames
    EXPECT_EQ(indicator(), "error");
    EXPECT_TRUE(gm->errorItemPosting);
    // The queued fault was spent on the first PUT, so this one is answered and clears the flag.
    upload(&DBManager::PostItemsRequest);  // the next one sends the values again
    EXPECT_FALSE(gm->errorItemPosting);
    EXPECT_EQ(db.count("PUT"), 2u);
}

TEST_F(Online, AnItemsUploadAfterThePauseScreenKeepsTheIndicatorAsItIs) {
    signIn();
    gm->pauseScreenShowed = true;
    upload(&DBManager::PostItemsRequest);
    // The upload itself succeeds, as the cleared flag shows, but the indicator stays at "save"
    // instead of moving on to "exit_save".
    EXPECT_EQ(indicator(), "save");
    EXPECT_FALSE(gm->errorItemPosting);
}

TEST_F(Online, AnExpiringTokenIsRenewedBeforeTheUploadAndTheUploadGoesThrough) {
    auth.tokenLifetime = 400;  // expires within the renewal margin soon after the sign-in
    signIn();
    const std::string first = auth.heldToken();
    // The fake cloud now checks the token of each PUT at the moment of the call and lets other
    // requests through.
    db.allow = [this](const auto& call) {
        return call.method != "PUT" || auth.tokenValid(call.token);
    };
    // About 250 of the token's 400 seconds are left by then, so the new token must come from the
    // renewal margin and not from an expired one being refused.
    seconds(150);
    upload(&DBManager::PostFFScoreRequest);
    EXPECT_NE(db.calls.back().token, first);
    EXPECT_EQ(fb().dbIdToken, db.calls.back().token);
    EXPECT_EQ(indicator(), "exit_save");
    EXPECT_FALSE(gm->errorFFPosting);
}

TEST_F(Online, ARefusedTokenIsAFailedUpload) {
    signIn();
    db.allow = [](const auto& call) { return call.method != "PUT"; };
    upload(&DBManager::PostFFScoreRequest);
    EXPECT_EQ(indicator(), "error");
    EXPECT_TRUE(gm->errorFFPosting);
    // The error look is not enough: the refused record must not have been stored either.
    EXPECT_EQ(db.find({"ff_highscore", "user-1"}), nullptr);
}

TEST_F(Online, TheScreensUploadEntryPointsRunTheUploadsOnTheScreen) {
    signIn();
    engine.registry().add(3, "screen", [](eng::Scene& s) {
        s.create("LevelController")->addComponent<LevelController>();
    });
    // LevelController::instance is used below, so the scene with that component has to be loaded
    // first.
    engine.loadSceneNow(3);
    frames(1);
    // The two uploads run side by side. One after the other they would need more than four
    // seconds, and the indicator could not have reached "exit_save" after three.
    LevelController::instance->PostFFScore();
    LevelController::instance->PostItems();
    seconds(3);
    EXPECT_EQ(db.count("PUT"), 2u);
    EXPECT_EQ(indicator(), "exit_save");
}

}  // namespace
}  // namespace game::online
