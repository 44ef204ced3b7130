// Tests of file access: atomic replacement, full disks, leftovers of dead writers, planted links.
#include "engine/platform/storage/file_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace eng {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempFolder;

void plantFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A pid that is certainly not running: a child that has exited and been reaped.
pid_t deadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(FileIo, WritesReplaceTheWholeFileAndLeaveNothingElse) {
    TempFolder folder;
    const std::string path = folder.path("save.json");
    for (const std::string content : {"first, the longer content", "second", ""}) {
        std::string error;
        ASSERT_TRUE(writeFileAtomic(path, content, &error)) << error;
        EXPECT_EQ(readFile(path), content);
    }
    EXPECT_THAT(folder.names(), ElementsAre("save.json"));
}

TEST(FileIo, FailedWriteReportsWhyAndLeavesNoTemporaryFile) {
    TempFolder folder;
    plantFile(folder.path("plain"), "a file, not a folder");
    std::filesystem::create_directory(folder.path("folder"));
    struct Case {
        std::string target;
        std::string why;
    };
    const Case cases[] = {
        {"missing/save.json", "No such file or directory"},
        {"plain/save.json", "Not a directory"},
        {"folder", "Is a directory"},  // a folder is in the way of the target itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string error;
        EXPECT_FALSE(writeFileAtomic(folder.path(c.target), "data", &error));
        EXPECT_THAT(error, HasSubstr(c.why));
    }
    EXPECT_THAT(folder.names(), ElementsAre("folder", "plain"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("folder")));
}

// Lowers the largest file this process may write, which makes write() fail like a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    sighandler_t previousHandler_;
};

TEST(FileIo, WriteThatRunsOutOfSpaceKeepsTheOldFile) {
    TempFolder folder;
    const std::string path = folder.path("save.json");
    ASSERT_TRUE(writeFileAtomic(path, "old save"));
    std::string error;
    bool written = true;
    {
        FileSizeLimit limit(4096);
        written = writeFileAtomic(path, std::string(64 * 1024, 'x'), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_THAT(error, HasSubstr("File too large"));
    EXPECT_EQ(readFile(path), "old save");
    EXPECT_THAT(folder.names(), ElementsAre("save.json"));
}

TEST(FileIo, SuccessfulWriteRemovesTemporaryFilesOfDeadWritersOnly) {
    TempFolder folder;
    const std::string dead = std::to_string(deadPid());
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool kept;
    };
    const Case cases[] = {
        {"save.json.tmp." + dead + ".0", false},
        {"save.json.tmp." + dead + ".17", false},
        {"save.json.tmp.1.0", true},              // pid 1 is alive: its writer may still rename
        {"save.json.tmp." + self + ".99", true},  // another thread of ours may be mid-write
        {"other.json.tmp." + dead + ".0", true},  // another target's
        {"save.json.tmp." + dead, true},          // not our name pattern
        {"save.json.tmp.x.0", true},
        {"save.json.tmpfile", true},
    };
    for (const Case& c : cases) plantFile(folder.path(c.name), "left over");

    ASSERT_TRUE(writeFileAtomic(folder.path("save.json"), "new"));

    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(folder.path(c.name)), c.kept) << c.name;
    }
}

// Someone who can write the data folder plants links at the names the writer will use for
// its temporary file: the writer passes them by and the file they point at stays as it was.
TEST(FileIo, TheTemporaryFileIsNeverWrittenThroughALinkPlantedAtItsName) {
    TempFolder folder;
    const std::string target = folder.path("save.json");
    const std::string victim = folder.path("victim");
    plantFile(victim, "not yours");
    for (int serial = 0; serial < 300; ++serial)
        std::filesystem::create_symlink(
            victim, target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial));
    std::string error;
    ASSERT_TRUE(writeFileAtomic(target, "new", &error)) << error;
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(readFile(victim), "not yours");
    EXPECT_FALSE(std::filesystem::is_symlink(target));
}

TEST(FileIo, ReadFileReportsWhatIsMissing) {
    TempFolder folder;
    std::string error;
    EXPECT_EQ(readFile(folder.path("none"), &error), std::nullopt);
    EXPECT_THAT(error, HasSubstr("No such file or directory"));
    EXPECT_EQ(readFile(folder.root(), &error), std::nullopt);
    EXPECT_THAT(error, HasSubstr("Is a directory"));
}

TEST(FileIo, EnsureDirectoryCreatesParentsAndRefusesFilesInTheWay) {
    TempFolder folder;
    EXPECT_TRUE(ensureDirectory(folder.path("a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path("a/b/c")));
    EXPECT_TRUE(ensureDirectory(folder.path("a/b/c")));  // already there

    plantFile(folder.path("plain"), "");
    std::string error;
    EXPECT_FALSE(ensureDirectory(folder.path("plain"), &error));
    EXPECT_THAT(error, HasSubstr("plain"));
    EXPECT_FALSE(ensureDirectory(folder.path("plain/sub"), &error));
    EXPECT_THAT(error, HasSubstr("Not a directory"));
}

}  // namespace
}  // namespace eng
