// Drives the real program through its script driver, as a player's tools would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

struct Result {
    int exitCode = -1;
    std::vector<std::string> lines;
};

// Runs yumbler with the arguments, feeding `input` on standard input.
Result runProgram(const std::string& args, const std::string& input) {
    // CTest runs the tests side by side: each keeps files of its own.
    const std::string own = ::testing::TempDir() + "/e2e-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string scriptPath = own + ".input";
    std::ofstream(scriptPath) << input;
    // Every run keeps its files in a folder of the test's own, never in the user's.
    const std::string command = std::string(YUMBLER_BINARY) + " --data-dir " + own + ".data " +
                                args + " < " + scriptPath + " 2>&1";
    Result r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[65536];
    std::string all;
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) all.append(buffer, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
    return r;
}

TEST(Headless, AScriptFromStandardInputGetsOneJsonLinePerCommand) {
    const Result r = runProgram("--headless --script - --seed 3", "frames 3\nstate\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    const json state = json::parse(r.lines[1]);
    EXPECT_EQ(state["ok"], true);
    EXPECT_EQ(state["frame"], 3);
    EXPECT_EQ(state["time"], 0.1);
    EXPECT_EQ(state["realTime"], 0.1);
    EXPECT_EQ(state["timeScale"], 1.0);
    ASSERT_EQ(state["scenes"].size(), 1u);
    EXPECT_EQ(state["scenes"][0]["index"], 0);
    EXPECT_EQ(json::parse(r.lines[2]), json::parse(R"({"ok":true})"));
}

TEST(Headless, TheProgramGoesOnAfterABadCommandAndStopsAtQuit) {
    const Result r = runProgram("--script -", "hop\nframes 1\nquit\nframes 1\n");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(json::parse(r.lines[0])["ok"], false);
    EXPECT_EQ(json::parse(r.lines[1])["frame"], 1);
}

TEST(Headless, CommandLineMistakesExitWithAMessage) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--bogus", "unknown option --bogus"},
        {"--seed abc --script -", "--seed needs a whole number"},
        {"--script", "--script needs a file name or -"},
        {"--script - --scene Nowhere", "no scene Nowhere"},
        {"--script /no/such/file", "cannot read script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = runProgram(c.args, "");
        EXPECT_EQ(r.exitCode, 2);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_NE(r.lines[0].find(c.message), std::string::npos) << r.lines[0];
    }
}

TEST(Headless, HelpListsEveryOption) {
    const Result r = runProgram("--help", "");
    EXPECT_EQ(r.exitCode, 0);
    std::string all;
    for (const auto& l : r.lines) all += l + "\n";
    for (const char* option :
         {"--headless", "--script", "--data-dir", "--seed", "--scene", "--help"})
        EXPECT_NE(all.find(option), std::string::npos) << option;
}

}  // namespace
