// Running the real program once with arguments and a script, in a data folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
    int exitCode = -1;
    std::vector<std::string> lines;
};

// Runs yumbler with the arguments, feeding `input` on standard input.
Result runProgram(const std::string& args, const std::string& input,
                  const std::string& prefix = "") {
    // CTest runs the tests side by side: each keeps files of its own.
    const std::string own = ::testing::TempDir() + "/e2e-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string scriptPath = own + ".input";
    std::filesystem::remove_all(own + ".data");  // every run starts as on a new machine
    std::ofstream(scriptPath) << input;
    // Every run keeps its files in a folder of the test's own, never in the user's.
    const std::string command = prefix + std::string(YUMBLER_BINARY) + " --data-dir " + own +
                                ".data " + args + " < " + scriptPath + " 2>&1";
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

}  // namespace
