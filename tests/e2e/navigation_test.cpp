// A player's way through the screens: title, mode selection, each mode, pause, resume, retry, quit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_program.h"

using nlohmann::json;

namespace {

// Walks one run of the program through both game modes with a single script, then checks what was
// on screen at chosen moments. The commands are all written in advance and fed in one go, so
// nothing in the script can react to an answer. Only after the program has ended does the test
// look at the output, picking out the state answers by position. Each expectation therefore
// depends on the clicks and waits that come before its state command.
TEST(Navigation, FromTheFirstScreenIntoBothModesAndBackToTheModeSelection) {
    // The number beside a command is the index of its answer in r.lines. A command added or
    // removed in the middle shifts the later ones, so the numbers here, the indices in the checks
    // below and the expected line count have to change together.
    const Result r = runProgram("--script - --seed 1",
                                "set parentalGate false\n"  // 0
                                "set tutorial false\n"      // 1
                                "frames 60\n"               // 2: the first screen hands over
                                "state\n"                   // 3: the title
                                "click start\n"             // 4
                                "frames 20\n"               // 5
                                "click vivureVorira\n"      // 6: the first trip asks first
                                "frames 10\n"               // 7
                                "state\n"                   // 8: the agreement is up
                                "click declineBtn\n"        // 9
                                "frames 20\n"               // 10
                                "click vivureVorira\n"      // 11: now the slide-in
                                "frames 60\n"               // 12
                                "wait 2\n"                  // 13
                                "click enStartText\n"       // 14
                                "frames 30\n"               // 15
                                "click pauseBtn\n"          // 16
                                "frames 5\n"                // 17
                                "state\n"                   // 18: paused
                                "click resumeBtn\n"         // 19
                                "realtime 1\n"              // 20
                                "state\n"                   // 21: running again
                                "click pauseBtn\n"          // 22
                                "frames 5\n"                // 23
                                "click pauseRetryBtn\n"     // 24
                                "realtime 1\n"              // 25
                                "state\n"                   // 26: the same mode anew
                                "wait 2\n"                  // 27
                                "click enStartText\n"       // 28
                                "frames 10\n"               // 29
                                "click pauseBtn\n"          // 30
                                "frames 5\n"                // 31
                                "click pauseQuitBtn\n"      // 32
                                "realtime 2\n"              // 33
                                "state\n"                   // 34: the mode selection
                                "click vivarIzozi\n"        // 35
                                "frames 10\n"               // 36
                                "click nextBtn\n"           // 37
                                "frames 2\n"                // 38
                                "click playBtn\n"           // 39
                                "frames 60\n"               // 40
                                "wait 2\n"                  // 41
                                "click enStartText\n"       // 42
                                "frames 10\n"               // 43
                                "state\n"                   // 44: Dodoz Udozi runs
                                "click pauseBtn\n"          // 45
                                "frames 5\n"                // 46
                                "click pauseQuitBtn\n"      // 47
                                "realtime 2\n"              // 48
                                "state\n"                   // 49
                                "quit\n");
    ASSERT_EQ(r.exitCode, 0);
    // Commands 0 to 49 and the final quit give 51 answers. This has to stop the test on a
    // mismatch, since the checks below index r.lines without looking at its size; a stray line on
    // standard error counts too, because runProgram merges both streams.
    ASSERT_EQ(r.lines.size(), 51u);
    for (size_t i = 0; i < r.lines.size(); ++i)
        EXPECT_EQ(json::parse(r.lines[i])["ok"], true) << i << ": " << r.lines[i];
    // The names come out in the order the program lists its scenes, and the comparisons below are
    // exact, so an extra, absent or reordered scene fails. The parsed answer is kept in a local
    // because the loop refers into it.
    auto scenes = [&](size_t i) {
        std::vector<std::string> names;
        const json answer = json::parse(r.lines[i]);
        for (const auto& s : answer["scenes"]) names.push_back(s["name"]);
        return names;
    };
    // Returns a fresh, non-const copy, so a key that is absent from an object reads as null and
    // fails its comparison.
    auto state = [&](size_t i) { return json::parse(r.lines[i]); };
    EXPECT_EQ(scenes(3), (std::vector<std::string>{"Title"}));
    EXPECT_EQ(scenes(8), (std::vector<std::string>{"Mode Selection", "Sign-in Agreement"}));
    // Pausing adds a scene beside the running game instead of replacing it; after resume, answer
    // 21 must list the game alone.
    EXPECT_EQ(scenes(18), (std::vector<std::string>{"Zureza Zozezi", "Pause"}));
    EXPECT_EQ(state(18)["timeScale"], 0.0);
    EXPECT_EQ(state(18)["gm"]["pauseScreenShowed"], true);
    EXPECT_EQ(scenes(21), (std::vector<std::string>{"Zureza Zozezi"}));
    EXPECT_EQ(state(21)["timeScale"], 1.0);
    EXPECT_EQ(scenes(26), (std::vector<std::string>{"Zureza Zozezi"}));
    // The scene list after retry is the same as after resume, so this flag is what tells a
    // restarted game from one that merely went on.
    EXPECT_EQ(state(26)["gm"]["retryLevel"], true);
    EXPECT_EQ(scenes(34), (std::vector<std::string>{"Mode Selection"}));
    EXPECT_EQ(scenes(44), (std::vector<std::string>{"Dodoz Udozi"}));
    EXPECT_EQ(state(44)["gm"]["level"], "NORMAL");  // one step on from the first difficulty
    EXPECT_EQ(state(44)["level"]["enStartText"]["startGame"], true);
    EXPECT_EQ(scenes(49), (std::vector<std::string>{"Mode Selection"}));
}

}  // namespace
