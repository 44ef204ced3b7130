// A writer killed at any point of an atomic write leaves the old or the new content whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "engine/platform/storage/file_io.h"
#include "tests/support/temp_folder.h"

namespace eng {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;

constexpr size_t kContentSize = 1 << 20;
constexpr int kRounds = 50;

// Writes the two contents in turn until killed, sending a byte before each write.
[[noreturn]] void writeForever(const std::string& path, const std::string (&contents)[2],
                               int report, int first) {
    for (int i = first;; ++i) {
        if (::write(report, "w", 1) != 1) ::_exit(2);
        if (!writeFileAtomic(path, contents[i % 2])) ::_exit(1);
    }
}

// Busy work that moves the kill to a different point of the write, without sleeping.
volatile unsigned spinSink = 0;
void spin(unsigned iterations) {
    for (unsigned i = 0; i < iterations; ++i) spinSink = i;
}

bool isOneWholeContent(const std::string& data) {
    return data.size() == kContentSize && (data[0] == 'A' || data[0] == 'B') &&
           std::all_of(data.begin(), data.end(), [&](char c) { return c == data[0]; });
}

// Whether the writer was killed between creating its temporary file and renaming it.
bool leftATemporaryFile(const TempFolder& folder, pid_t writer) {
    const std::string prefix = "save.json.tmp." + std::to_string(writer) + ".";
    const auto names = folder.names();
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return n.starts_with(prefix); });
}

TEST(AtomicWriteCrash, KilledWriterLeavesTheOldOrTheNewContentWhole) {
    TempFolder folder;
    const std::string path = folder.path("save.json");
    const std::string contents[2] = {std::string(kContentSize, 'A'),
                                     std::string(kContentSize, 'B')};
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> reportsBeforeKill(1, 4);
    // Up to a few milliseconds: about as long as one write with its flushes takes.
    std::uniform_int_distribution<unsigned> delay(0, 8'000'000);
    bool everWritten = false;
    int killsMidWrite = 0;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            writeForever(path, contents, pipeEnds[1], round);
        }
        ::close(pipeEnds[1]);

        const int wanted = reportsBeforeKill(random);
        int received = 0;
        char byte;
        while (received < wanted && ::read(pipeEnds[0], &byte, 1) == 1) ++received;
        // Half the kills land right after a report, i.e. as a write begins.
        if (random() % 2) spin(delay(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipeEnds[0]);
        ASSERT_EQ(received, wanted) << "the writer stopped by itself, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        // A second report means the writer's first write of this round had finished.
        everWritten = everWritten || received >= 2;
        const auto data = readFile(path);
        if (everWritten) {
            ASSERT_TRUE(data.has_value()) << "the file vanished";
        }
        if (data) {
            ASSERT_TRUE(isOneWholeContent(*data)) << "size " << data->size();
        }
        if (leftATemporaryFile(folder, child)) ++killsMidWrite;
    }
    EXPECT_TRUE(everWritten);
    EXPECT_GT(killsMidWrite, 0) << "no kill landed inside a write; the test proves little";

    ASSERT_TRUE(writeFileAtomic(path, "after the crashes"));
    EXPECT_THAT(folder.names(), ElementsAre("save.json"));
}

}  // namespace
}  // namespace eng
