// Online play end to end against a loopback cloud: players, devices, a client breaking the rules.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "cloud/server.h"
#include "online_steps.h"

using nlohmann::json;

namespace {

// A name as the leaderboard's rows show it: up to 16 characters, else 15 and an ellipsis
// (the names here are ASCII).
std::string shownName(const std::string& name) {
    return name.size() <= 16 ? name : name.substr(0, 15) + "\u2026";
}

using online::acceptTheAgreement;
using online::folder;
using online::Http;
using online::nameThePlayer;
using online::openTheLeaderboard;
using online::playABotGame;

// The cloud plays each uploaded game back with the game's own program: its leaderboard lists
// only the scores it has seen played.
struct OnlineGame : online::LoopbackCloud {
    // the bot plays far faster than real time, so its games are longer than their tickets' age
    void configure(cloud::ServerOptions& options) override {
        options.verifier = YUMBLER_BINARY;
        options.ticketSlackSeconds = 3600;
    }
    std::string args(const std::string& more = "") const {
        return "--cloud-url " + root + " --scene 1 " + more;
    }

    // The defaults of the shared function apply, so repeated calls within a test present the same
    // device secret and name.
    std::pair<std::string, std::string> signInByHand() { return online::signInByHand(http, root); }
    // Returns the whole score table, keyed by user id. Reading it takes a token but not one of a
    // listed player, so a client signed in by hand will do. A body that is not JSON gives a
    // discarded value instead of an exception.
    json scoresInTheCloud() {
        const auto [id, token] = signInByHand();
        return json::parse(http.call("GET", root + "ff_highscore.json?auth=" + token).body, nullptr,
                           false);
    }
    // The listed players of the ranked board once `count` are there, or after half a minute
    // (the verifier's children are bounded by their limits).
    json rankedOnceListed(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const json board =
                json::parse(http.call("GET", root + "games/v1/leaderboard?offset=0&limit=20").body,
                            nullptr, false);
            // The deadline is looked at after the request, so at least one board is fetched, and
            // on a timeout the last one is returned as it is. Callers have to check "listed"
            // themselves.
            if (board.value("listed", 0) >= count || std::chrono::steady_clock::now() > deadline)
                return board;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

TEST_F(OnlineGame, TwoPlayersOfOneComputerUploadTheirBestScoresAndSeeBothOnTheLeaderboard) {
    struct Player {
        std::string dir, name, uid;
        int best = 0;
    };
    Player players[] = {{folder("ann"), "Ann", "", 0},
                        {folder("bob"), "Bartholomew Longname", "", 0}};
    int seed = 3;
    for (Player& p : players) {
        nameThePlayer(p.dir, p.name);
        Session game(p.dir, args("--autoplay --seed " + std::to_string(seed++)));
        game("set tutorial false");
        const json signedIn = acceptTheAgreement(game);
        ASSERT_EQ(signedIn["online"]["connected"], true);
        EXPECT_EQ(signedIn["online"]["idToken"], true);
        EXPECT_EQ(signedIn["online"]["username"], p.name);
        p.uid = signedIn["online"]["userID"];
        const json played = playABotGame(game);
        p.best = played["gm"]["ff_highscore"];
        ASSERT_GT(p.best, 0);
    }
    ASSERT_NE(players[0].uid, players[1].uid);  // one account per data folder
    ASSERT_NE(players[0].best, players[1].best);

    const json cloud = scoresInTheCloud();
    for (const Player& p : players) {
        EXPECT_EQ(cloud[p.uid]["highscore"], p.best) << cloud.dump();
        EXPECT_EQ(cloud[p.uid]["postData"], true);
    }
    // the games the bot played, verified, are what the leaderboard lists
    const json ranked = rankedOnceListed(2);
    ASSERT_EQ(ranked["listed"], 2) << ranked.dump();

    const bool annFirst = players[0].best > players[1].best;
    for (int me = 0; me < 2; ++me) {
        Session game(players[me].dir, args());
        const json board = openTheLeaderboard(game);
        ASSERT_EQ(board["rows"].size(), 2u) << board.dump();
        const Player& top = players[annFirst ? 0 : 1];
        const Player& second = players[annFirst ? 1 : 0];
        EXPECT_EQ(board["rows"][0], (json{{"rank", "1"},
                                          {"name", shownName(top.name)},
                                          {"score", std::to_string(top.best)},
                                          {"crown", true}}));
        EXPECT_EQ(board["rows"][1], (json{{"rank", "2"},
                                          {"name", shownName(second.name)},
                                          {"score", std::to_string(second.best)},
                                          {"crown", false}}));
        const bool meFirst = (me == 0) == annFirst;
        EXPECT_EQ(board["own"]["rank"], meFirst ? "1" : "2");
        EXPECT_EQ(board["own"]["score"], std::to_string(players[me].best));
        EXPECT_EQ(board["own"]["crown"], meFirst);
    }
}

// Three data folders take part: the first device uploads 50 coins, the second shares its account
// and holds 100 more, and the third has an account of its own but a save that names a different
// user.
TEST_F(OnlineGame, ASecondDeviceMergesTheCloudCoinsOnceAndAnotherAccountStartsAfresh) {
    const std::string first = folder("first"), second = folder("second"), other = folder("other");
    {
        Session game(first, args());
        acceptTheAgreement(game);
        game("wait 3");
        game("set rewardedCoins 50");
        game("click shopBtn");
        game("frames 3");
        game("click backBtn");  // leaving the shop uploads the items
        const json home = game.waitFor([](const json& s) { return s["activeScene"] == 1; }, 10);
        EXPECT_EQ(home["gm"]["errorItemPosting"], false);
    }
    // the same player's second device: the same device secret, 100 coins of its own
    for (const char* file : {"device_secret", "player_id"})
        std::filesystem::copy_file(first + "/" + file, second + "/" + file);
    // These offline runs only prepare the save files. With the agreement already accepted and
    // connecting allowed, the later runs sign in without going through the title's dialogs.
    for (const std::string& dir : {second, other}) {
        Session setup(dir, "--offline --scene 1");
        setup("set rewardedCoins 100");
        setup("set allowToConnect true");
        setup("set agreementAccepted true");
        if (dir == other) setup("set userId someone-who-played-here-before");
    }
    for (int run = 0; run < 2; ++run) {  // the next sign-in adds nothing again
        Session game(second, args());
        const json state =
            game.waitFor([](const json& s) { return s["gm"]["itemsLoaded"] == true; }, 10);
        // The first run adds the cloud's 50 to the local 100. The second must still show 150;
        // adding the cloud's coins again would give more.
        EXPECT_EQ(state["gm"]["rewardedCoins"], 150) << "run " << run;
    }
    Session game(other, args());
    const json state =
        game.waitFor([](const json& s) { return s["gm"]["itemsLoaded"] == true; }, 10);
    // The 100 coins were saved under another user id, so they must not pass to the account that
    // signs in here, and the saved id is replaced by the new one.
    EXPECT_EQ(state["gm"]["rewardedCoins"], 0);
    EXPECT_EQ(state["gm"]["userId"], state["online"]["userID"]);
}

TEST_F(OnlineGame, SwitchingNetworkFeaturesOffSignsOutAndTheLeaderboardStaysShut) {
    Session game(folder("player"), args());
    acceptTheAgreement(game);
    game("click settingsBtn");
    game("frames 3");
    EXPECT_EQ(game("click networkButton")["ok"], true);
    json state = game("state");
    EXPECT_EQ(state["online"]["connected"], false);
    EXPECT_EQ(state["gm"]["allowToConnect"], false);
    EXPECT_EQ(state["gm"]["connected1stTime"], false);
    EXPECT_EQ(game("find postButton")["interactable"], false);  // greyed with the network
    game("click backBtn");
    game.waitFor([](const json& s) { return s["activeScene"] == 1; }, 10);
    game("click leaderboardBtn");  // the gate asks, and the leaderboard does not open
    game.answerGate();
    game("frames 10");
    state = game("state");
    EXPECT_EQ(state["activeScene"], 1);
    // Passes when there is no leaderboard in the state at all, and also when its screen shows some
    // panel other than the list.
    EXPECT_FALSE(state.contains("leaderboard") && state["leaderboard"]["panel"] == "list");
}

// The victim first uploads a real score. A second player with a valid token of its own then tries
// to overwrite the whole record, to change one field of it and to read the items; each must be
// answered with 403 and leave the record as it was.
TEST_F(OnlineGame, AClientCannotWriteAnotherPlayersRecordWithItsOwnToken) {
    std::string victim;
    int best = 0;
    {
        Session game(folder("victim"), args());
        victim = acceptTheAgreement(game)["online"]["userID"];
        game("wait 3");
        game("set ff_highscore 77");
        game("click settingsBtn");
        game("frames 3");
        game("click backBtn");  // leaving the settings uploads the best score
        best = game.waitFor([](const json& s) { return s["activeScene"] == 1; },
                            10)["gm"]["ff_highscore"];
    }
    const auto [mallory, token] = signInByHand();
    // With an empty token the refusals below would say nothing about who owns a record.
    ASSERT_FALSE(token.empty());
    const std::string record = json{
        {"userID", victim},
        {"username", "pwned"},
        {"highscore", 999999},
        {"postData", true}}.dump();
    const auto put =
        http.call("PUT", root + "ff_highscore/" + victim + ".json?auth=" + token, record);
    EXPECT_EQ(put.status, 403);
    // The same rule has to hold for a path inside the record, not just for the record as a whole.
    const auto name = http.call(
        "PUT", root + "ff_highscore/" + victim + "/username.json?auth=" + token, "\"pwned\"");
    EXPECT_EQ(name.status, 403);
    // Items are closed even to reading by others, unlike the score table, which scoresInTheCloud
    // reads with the same player's token.
    const auto items = http.call("GET", root + "items/" + victim + ".json?auth=" + token);
    EXPECT_EQ(items.status, 403);
    const json stored = scoresInTheCloud()[victim];
    EXPECT_EQ(stored["highscore"], best);
    EXPECT_NE(stored["username"], "pwned");
}

TEST_F(OnlineGame, ACloudThatIsGoneLeavesThePlayerSignedOutOrMarksTheUploadAsFailed) {
    const std::string dir = folder("player");
    {
        Session game(dir, args());
        acceptTheAgreement(game);
        game("wait 3");
        server->stop();  // the cloud goes away in the middle of play
        game("set ff_highscore 321");
        game("click settingsBtn");
        game("frames 3");
        game("click backBtn");
        const json home = game.waitFor([](const json& s) { return s["activeScene"] == 1; }, 15);
        EXPECT_EQ(home["activeScene"], 1);  // the way home still opens, after the failure
        EXPECT_EQ(home["gm"]["errorFFPosting"], true);
        // the indicator says so from its next update on: the failure may come in the very
        // frame that opened the way home
        const auto shown = [](const json& found) { return found["active"] == true; };
        EXPECT_EQ(game.waitForFound("savingContainer/error", shown, 2)["active"], true);
        EXPECT_EQ(game("find blockPanel")["active"], false);
    }
    // started against a cloud that is not there: the sign-in fails and the screen stays usable
    Session game(dir, "--cloud-url " + root + " --scene 1");
    const json state =
        game.waitFor([](const json& s) { return s["online"]["requestsInFlight"] == 0; }, 10);
    EXPECT_EQ(state["online"]["connected"], false);
    EXPECT_EQ(game("find blockPanel")["active"], false);
    EXPECT_EQ(game("click settingsBtn")["ok"], true);
}

}  // namespace
