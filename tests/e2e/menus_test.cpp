// The game reached through the menus and entered directly with --scene: both play the same game.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_program.h"

using nlohmann::json;

namespace {

// From the first screen to the mode selection, the network question already answered.
const char* const kToModeSelection =
    "set parentalGate false\n"
    "set tutorial false\n"
    "set askedToConnect true\n"
    "frames 60\n"
    "click start\n"
    "frames 20\n";

// Parses one answer per line and expects ok from all of them, so scripts checked this way must not
// contain a command meant to fail. The number in the message counts from 0, like the indices the
// tests use.
std::vector<json> answers(const Result& r) {
    std::vector<json> out;
    for (const auto& line : r.lines) {
        out.push_back(json::parse(line, nullptr, false));
        EXPECT_EQ(out.back()["ok"], true) << out.size() - 1 << ": " << line;
    }
    return out;
}

// The last entry of the list is taken as the current screen, so the list must not be empty.
std::string sceneOf(const json& state) {
    return state["scenes"].back()["name"];
}

TEST(Menus, AnItemTapIsHeardInAGameReachedThroughTheScreens) {
    // The shared opening gives answers 0 to 5, so the click on vivureVorira is number 6 and state
    // is number 13. The fruit is set to 1 just before its button is clicked, so that there is one
    // to use.
    std::string script = std::string(kToModeSelection) +
                         "click vivureVorira\n"
                         "frames 60\n"
                         "wait 2\n"
                         "click enStartText\n"
                         "frames 10\n"
                         "set cruncherFruits 1\n"
                         "click cruncherFruitBtn\n"
                         "state\n";
    // The eight searches fill answers 14 to 21 and quit is 22, which makes the 23 expected below.
    for (int i = 0; i < 8; ++i) script += "find SoundManager/source" + std::to_string(i) + "\n";
    const Result r = runProgram("--script - --seed 3", script + "quit\n");
    ASSERT_EQ(r.exitCode, 0);
    const auto a = answers(r);
    ASSERT_EQ(a.size(), 23u);
    // Fatal, because the counts below mean nothing if the menus led to another screen.
    ASSERT_EQ(sceneOf(a[13]), "Zureza Zozezi");
    EXPECT_EQ(a[13]["gm"]["cruncherFruits"], 0);  // the fruit was used
    // Which source plays the sound is not fixed, so all eight are looked at. A source adds 1 if it
    // has this clip and is playing; a total of 1 means the tap was heard, and not twice.
    int heard = 0;
    for (size_t i = 14; i < 22; ++i)
        heard += a[i]["audio"]["clip"] == "Item Clicked" && a[i]["audio"]["playing"] == true;
    EXPECT_EQ(heard, 1);
}

TEST(Menus, TheDifficultyScreenShowsAndPlaysTheDifficultyChosenLast) {
    // The numbers beside the commands are answer indices, counted on from the six of the shared
    // opening, and must move with any change to the script. Two clicks on nextBtn choose Hard
    // before the first game. After quitting from the pause, the difficulty screen is opened again
    // and played without touching nextBtn, so the second game can only get Hard from the earlier
    // choice.
    const Result r = runProgram("--script - --seed 4", std::string(kToModeSelection) +
                                                           "click vivarIzozi\n"  // 6
                                                           "frames 10\n"
                                                           "click nextBtn\n"
                                                           "frames 2\n"
                                                           "click nextBtn\n"  // 10: Hard
                                                           "frames 2\n"
                                                           "click playBtn\n"
                                                           "frames 60\n"
                                                           "wait 2\n"
                                                           "click enStartText\n"  // 15
                                                           "frames 5\n"
                                                           "state\n"  // 17
                                                           "click pauseBtn\n"
                                                           "frames 5\n"
                                                           "click pauseQuitBtn\n"  // 20
                                                           "realtime 2\n"
                                                           "click vivarIzozi\n"
                                                           "frames 10\n"
                                                           "find enMenuObject/Easy\n"
                                                           "find enMenuObject/Hard\n"  // 25
                                                           "click playBtn\n"
                                                           "frames 60\n"
                                                           "state\n"  // 28
                                                           "quit\n");
    ASSERT_EQ(r.exitCode, 0);
    const auto a = answers(r);
    ASSERT_EQ(a.size(), 30u);
    EXPECT_EQ(sceneOf(a[17]), "Dodoz Udozi");
    EXPECT_EQ(a[17]["gm"]["level"], "HARD");
    // Back on the difficulty screen, the Hard entry must be the one active and Easy must not, so
    // the screen shows what playBtn will start.
    EXPECT_EQ(a[24]["active"], false);
    EXPECT_EQ(a[25]["active"], true);
    EXPECT_EQ(sceneOf(a[28]), "Dodoz Udozi");
    EXPECT_EQ(a[28]["gm"]["level"], "HARD");
}

TEST(Menus, AGameScreenOpenedDirectlyIsEnteredAsTheMenusEnterIt) {
    // The option takes a screen by its name or by its build index, and both ways must lead to the
    // same set-up. The quotes keep the name with its space together as one argument.
    for (const char* scene : {"\"Zureza Zozezi\"", "4"}) {
        const Result r = runProgram(std::string("--script - --seed 5 --scene ") + scene,
                                    "frames 2\nstate\nquit\n");
        ASSERT_EQ(r.exitCode, 0);
        const auto a = answers(r);
        ASSERT_EQ(a.size(), 3u);
        // No menu was used and no difficulty chosen, so GRADUAL has to be set by the direct entry
        // itself. Answer 1 is the state after two frames.
        EXPECT_EQ(a[1]["gm"]["level"], "GRADUAL") << scene;
    }
}

}  // namespace
