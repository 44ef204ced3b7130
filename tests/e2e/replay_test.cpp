// The program plays replays back: `--headless --replay` says whether a recording still plays
// as it was played (exit 0), drifted (3) or is no replay (2), and the driver's `replay` agrees.
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "game/replay/replay_file.h"
#include "tests/e2e/run_program.h"

namespace {

using nlohmann::json;

// A bot game of Dodoz Udozi recorded by the program, copied out of its data folder.
std::string recordGame() {
    const Result r = runProgram(
        "--headless --script - --autoplay --seed 4 --offline "
        "--scene \"Dodoz Udozi\"",
        "frames 7200\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    const std::string own = ::testing::TempDir() + "/e2e-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string kept = own + ".yrp";
    std::filesystem::copy_file(own + ".data/replays/game-000001.yrp", kept,
                               std::filesystem::copy_options::overwrite_existing);
    return kept;
}

json lastLine(const Result& r) {
    return r.lines.empty() ? json() : json::parse(r.lines.back(), nullptr, false);
}

TEST(Replay, TheProgramSaysWhetherARecordingPlaysAsItWasPlayed) {
    const std::string file = recordGame();
    Result r = runProgram("--headless --replay " + file, "");
    EXPECT_EQ(r.exitCode, 0);
    const json verdict = lastLine(r);
    EXPECT_EQ(verdict.value("matched", false), true) << verdict.dump();
    EXPECT_EQ(verdict.value("end", ""), "finished");
    EXPECT_GT(verdict.value("score", 0), 0);
    EXPECT_GT(verdict.value("gameTime", 0.0), 60);

    // one lane move of the recording goes the other way
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    game::replay::Replay replay;
    std::string error;
    ASSERT_TRUE(game::replay::decode(bytes, replay, error)) << error;
    for (auto& e : replay.events)
        if (e.action == game::replay::Action::LaneLeft) {
            e.action = game::replay::Action::LaneRight;
            break;
        }
    const std::string changed = file + ".changed";
    std::ofstream(changed, std::ios::binary) << game::replay::encode(replay);
    r = runProgram("--headless --replay " + changed, "");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(lastLine(r).value("matched", true), false);
    EXPECT_GT(lastLine(r).value("drift", 0), 0);

    const std::string garbage = file + ".garbage";
    std::ofstream(garbage) << "not a replay at all";
    r = runProgram("--headless --replay " + garbage, "");
    EXPECT_EQ(r.exitCode, 2);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_NE(r.lines.front().find("not a replay"), std::string::npos);
}

// The driver plays it too, and the player's own record and replays stay as they were.
TEST(Replay, TheDriverPlaysOneAndTheTitleFollows) {
    const std::string file = recordGame();
    const Result r =
        runProgram("--headless --script - --offline",
                   "frames 2\nreplay " + file + "\nreplay " + file + ".missing\nstate\nquit\n");
    ASSERT_EQ(r.lines.size(), 5u);
    const json played = json::parse(r.lines[1]);
    EXPECT_EQ(played.value("ok", false), true) << r.lines[1];
    EXPECT_EQ(played.value("matched", false), true) << r.lines[1];
    EXPECT_EQ(json::parse(r.lines[2]).value("ok", true), false);
    const json state = json::parse(r.lines[3]);
    EXPECT_EQ(state["activeScene"], 1);
    const std::string own = ::testing::TempDir() + "/e2e-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    EXPECT_FALSE(std::filesystem::exists(own + ".data/replays"));
}

}  // namespace
