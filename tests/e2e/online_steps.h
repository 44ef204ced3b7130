// A player's steps online through the real program: the agreement, a bot game, the leaderboard.
#pragma once
// What a player does online, as the end-to-end tests walk the real program through it: accept
// the agreement, play a bot game to a new best score, look at the leaderboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "session.h"

namespace online {

using nlohmann::json;

// A data folder of the running test's own, new as on a new machine.
inline std::string folder(const std::string& name) {
    const std::string path = ::testing::TempDir() + "/online-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

inline void nameThePlayer(const std::string& dir, const std::string& name) {
    std::ofstream(dir + "/settings.json") << json{{"name", name}}.dump();
}

// Through the title screen: the leaderboard button, the parental gate, the agreement.
inline json acceptTheAgreement(Session& game) {
    game("frames 2");
    game("click leaderboardBtn");
    game("frames 1");
    game.answerGate();
    game("frames 5");
    EXPECT_EQ(game("click acceptBtn")["ok"], true);
    return game.waitFor([](const json& s) { return s["online"]["connected"] == true; }, 10);
}

// Plays Zureza Zozezi with the bot until a best score has been uploaded.
inline json playABotGame(Session& game) {
    game("wait 3");  // the cloud data are loaded
    game("click start");
    game("frames 20");
    game("click vivureVorira");
    return game.waitFor(
        [](const json& s) {
            return s["gm"]["ff_highscore"] > 0 && s["online"]["requestsInFlight"] == 0 &&
                   s["gm"]["errorFFPosting"] == false && s["gm"]["failed"] == false;
        },
        900);
}

// From the title screen of a player who has accepted the agreement: signed in, the leaderboard
// as its screen lists it.
inline json openTheLeaderboard(Session& game) {
    game.waitFor([](const json& s) { return s["online"]["connected"] == true; }, 10);
    game("click leaderboardBtn");
    return game.waitFor(
        [](const json& s) {
            return s.contains("leaderboard") && s["leaderboard"]["panel"] == "list";
        },
        10)["leaderboard"];
}

}  // namespace online
