// The yumbler-cloud program's command line: its help and the mistakes it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "cloud_fixture.h"

namespace cloudtest {
namespace {

// The exit status and the first line the program wrote to standard output and error.
std::pair<int, std::string> runCloud(const std::string& args) {
    // The arguments go through the shell unquoted, so a space in a path would split it in two.
    // Sending standard error into the same pipe lets one read catch a message from either stream.
    const std::string command = std::string(YUMBLER_CLOUD_BINARY) + " " + args + " 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    std::string first;
    char line[512];
    if (out && std::fgets(line, sizeof line, out)) first = line;
    // Reads the rest and throws it away. Closing the pipe while the program still writes could end
    // it with SIGPIPE, and its own exit status would be lost.
    while (out && std::fgets(line, sizeof line, out)) {
    }
    const int status = out ? ::pclose(out) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, first};
}

TEST(CommandLine, HelpAndMistakes) {
    TempDir dir;
    writePrivate(dir.file("short"), "too short");
    // The leading space lets a case append this directly after its last option.
    const std::string data = " --data " + dir.file("data");
    // Status 2 stands for a mistake in the arguments themselves, 1 for a start that fails on what
    // a file holds: "too short" is 9 bytes where 32 are needed. Each text needs only to occur
    // somewhere in the first line.
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"--help", 0, "Usage: yumbler-cloud --listen HOST:PORT --data DIR"},
        {"--bogus", 2, "unknown option --bogus"},
        {"--listen 127.0.0.1" + data, 2, "--listen needs HOST:PORT"},
        {"--listen 127.0.0.1:99999" + data, 2, "--listen needs HOST:PORT"},
        {"--listen 127.0.0.1:0", 2, "--data is required"},
        {"--data x", 2, "--listen is required"},
        {"--listen 127.0.0.1:0 --threads 0" + data, 2, "--threads needs"},
        {"--listen 127.0.0.1:0 --limit-write 5" + data, 2, "--limit-write needs COUNT/SECONDS"},
        {"--listen 127.0.0.1:0 --store-deadline 0" + data, 2, "--store-deadline needs"},
        {"backup", 2, "backup needs FILE and --data DIR"},
        {"--listen 127.0.0.1:0 --verifier " + dir.file("none") + data, 2,
         "--verifier needs the game's program"},
        {"--listen 127.0.0.1:0 --secret-file " + dir.file("short") + data, 1,
         "fewer than 32 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto [status, first] = runCloud(c.args);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(first.find(c.says), std::string::npos) << first;
    }
}

}  // namespace
}  // namespace cloudtest
