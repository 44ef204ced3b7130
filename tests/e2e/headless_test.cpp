// Drives the real program through its script driver, as a player's tools would.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "run_program.h"

using nlohmann::json;

namespace {

// The dash makes the program read its commands from standard input. Three commands give three
// lines, quit included, so the answer to state is at index 1.
TEST(Headless, AScriptFromStandardInputGetsOneJsonLinePerCommand) {
    const Result r = runProgram("--headless --script - --seed 3", "frames 3\nstate\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    const json state = json::parse(r.lines[1]);
    EXPECT_EQ(state["ok"], true);
    EXPECT_EQ(state["frame"], 3);
    // Three frames make a tenth of a second, so a frame is a thirtieth. Real time agrees because
    // the time scale is 1.
    EXPECT_EQ(state["time"], 0.1);
    EXPECT_EQ(state["realTime"], 0.1);
    EXPECT_EQ(state["timeScale"], 1.0);
    ASSERT_EQ(state["scenes"].size(), 1u);
    EXPECT_EQ(state["scenes"][0]["index"], 0);
    // Comparing parsed values keeps spacing out of the test.
    EXPECT_EQ(json::parse(r.lines[2]), json::parse(R"({"ok":true})"));
}

TEST(Headless, TheProgramGoesOnAfterABadCommandAndStopsAtQuit) {
    // Four commands but only three answers: the unknown one gets an answer with ok false, and the
    // one after quit is never answered. The bad command neither uses up a frame nor changes the
    // exit status.
    const Result r = runProgram("--script -", "hop\nframes 1\nquit\nframes 1\n");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(json::parse(r.lines[0])["ok"], false);
    EXPECT_EQ(json::parse(r.lines[1])["frame"], 1);
}

TEST(Headless, CommandLineMistakesExitWithAMessage) {
    // Each row pairs a faulty command line with a part of the message it must bring.
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--bogus", "unknown option --bogus"},
        {"--seed abc --script -", "--seed needs a whole number"},
        {"--script", "--script needs a file name or -"},
        {"--script - --scene Nowhere", "no scene Nowhere"},
        {"--script /no/such/file", "cannot read script"},
        {"--windowed --headless --script -", "--windowed and --headless exclude each other"},
        {"--headless", "--headless needs --script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = runProgram(c.args, "");
        // Status 2 stands for a mistake on the command line; a failure of the surroundings gives
        // 1, as a later test checks.
        EXPECT_EQ(r.exitCode, 2);
        ASSERT_FALSE(r.lines.empty());
        // The message may stand anywhere in the first line, so text in front of it is allowed.
        EXPECT_NE(r.lines[0].find(c.message), std::string::npos) << r.lines[0];
    }
}

TEST(Headless, HelpListsEveryOption) {
    const Result r = runProgram("--help", "");
    EXPECT_EQ(r.exitCode, 0);
    // The lines are joined first, so the test does not care which line an option is on.
    std::string all;
    for (const auto& l : r.lines) all += l + "\n";
    for (const char* option : {"--headless", "--windowed", "--script", "--data-dir", "--assets",
                               "--seed", "--scene", "--version", "--help"})
        EXPECT_NE(all.find(option), std::string::npos) << option;
}

TEST(Headless, VersionNamesTheProgramAndItsVersion) {
    const Result r = runProgram("--version", "");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 1u);
    // The version macro is joined to the literal by the compiler, so the whole line must match
    // exactly, with nothing after it.
    EXPECT_EQ(r.lines[0], "yumbler " YUMBLER_VERSION);
}

// Failures of the place it runs in, not of its command line: exit status 1 and one clear line.
TEST(Headless, NoDisplayOrNoAssetsIsAClearErrorNotAnInvisibleGame) {
    // The prefix goes in front of the program's command. In the first row, env -u removes the
    // display variables, so the case also works on a machine that has a screen.
    const struct {
        const char* args;
        const char* prefix;
        const char* message;
    } cases[] = {
        {"", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ",
         "yumbler: cannot open a window: no display; use --headless --script"},
        {"--script - --assets /no/such/folder", "",
         "yumbler: the assets folder /no/such/folder has no sprites folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = runProgram(c.args, "", c.prefix);
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(r.lines.size(), 1u);
        // rfind with position 0 can only match at the very start, so this asks whether the line
        // begins with the message. More text may follow it.
        EXPECT_EQ(r.lines[0].rfind(c.message, 0), 0u) << r.lines[0];
    }
}

}  // namespace

namespace {

TEST(Headless, TheDriverPlaysTheDemoThroughItsInputsAndWidgets) {
    // Answers are numbered from 0 in the order of the commands, so adding one in the middle shifts
    // the indices below. The key tap moves the character with no frames command after it, while
    // the axis is held, given a frame, and set back to 0 so that it stops acting.
    const Result r = runProgram("--scene Demo --script - --seed 4",
                                "frames 2\n"
                                "key tap right\n"
                                "find yumbler\n"
                                "axis Horizontal -1\n"
                                "frames 1\n"
                                "axis Horizontal 0\n"
                                "find yumbler\n"
                                "click soundBtn\n"
                                "find soundBtn\n"
                                "click nobody\n"
                                "click panel\n"
                                "anim panel Landed 3\n"
                                "key down sideways\n"
                                "axis Horizontal 7\n"
                                "axis Sideways 0.5\n"
                                "quit\n");
    // Sixteen commands, sixteen answers: the failing ones are answered too and do not end the
    // script. It is fatal because the lambda below indexes the lines.
    ASSERT_EQ(r.lines.size(), 16u);
    auto line = [&](size_t i) { return json::parse(r.lines[i]); };
    EXPECT_EQ(line(2)["position"][0], 3.0);  // one lane to the right
    EXPECT_EQ(line(6)["position"][0], 0.0);  // and back with the stick
    EXPECT_EQ(line(7)["ok"], true);
    EXPECT_EQ(line(8)["audio"]["playing"], true);
    EXPECT_EQ(line(9)["error"], "no object nobody");
    EXPECT_EQ(line(10)["error"], "panel is not a button");
    EXPECT_EQ(line(11)["ok"], true);
    EXPECT_EQ(line(12)["error"], "unknown key sideways");
    // The axis exists, but 7 is outside what it accepts; only the refusal is checked, not its
    // wording.
    EXPECT_EQ(line(13)["ok"], false);
    EXPECT_EQ(line(14)["error"], "unknown axis Sideways");
}

}  // namespace

namespace {

TEST(Headless, AGameScreenStartsWhenItsPromptIsUsedAndTheStateSurvivesARestart) {
    const std::string data = ::testing::TempDir() + "/e2e-restart";
    // The folder has a fixed name and may remain from an earlier run, whose saved values would let
    // the second half pass for the wrong reason.
    std::filesystem::remove_all(data);
    // Both runs use the same arguments, and so the same data folder. The screen's name contains a
    // space and is quoted to remain one argument.
    const std::string args = "--scene \"Zureza Zozezi\" --script - --seed 2 --data-dir " + data;
    const Result first = runProgram(args,
                                    "set tutorial false\n"
                                    "wait 2\n"
                                    "click enStartText\n"
                                    "state\n"
                                    "set rewardedCoins 321\n"
                                    "set userId \"player one\"\n"
                                    "set sound false\n"
                                    "quit\n");
    ASSERT_EQ(first.lines.size(), 8u);
    // The click comes after a wait of two seconds; its own answer is checked first, so a prompt
    // that could not be clicked is told apart from a game that did not start.
    EXPECT_EQ(json::parse(first.lines[2])["ok"], true) << first.lines[2];
    const json state = json::parse(first.lines[3]);
    EXPECT_EQ(state["level"]["enStartText"]["startGame"], true);
    EXPECT_EQ(state["level"]["sceneType"], "GAMESCENE");
    EXPECT_EQ(state["gm"]["level1"], true);

    // This run sets nothing, so the values below can only come from the data folder. The first run
    // gave no command to save, which means its changes must have been stored by the time it quit.
    const Result second = runProgram(args, "frames 1\nstate\nquit\n");
    ASSERT_EQ(second.lines.size(), 3u);
    const json gm = json::parse(second.lines[1])["gm"];
    EXPECT_EQ(gm["rewardedCoins"], 321);
    EXPECT_EQ(gm["userId"], "player one");
    EXPECT_EQ(gm["sound"], false);
    EXPECT_EQ(gm["tutorial"], false);
}

}  // namespace
