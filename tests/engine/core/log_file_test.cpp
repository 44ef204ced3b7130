// The log file of windowed play: appended to, never through a link, and kept to a bounded size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/storage/file_io.h"
#include "tests/support/temp_folder.h"

namespace eng {
namespace {

using testing::TempFolder;

struct LogFile : ::testing::Test {
    TempFolder folder;
    std::string log = folder.path("game.log");
    void TearDown() override { Log::setFile(""); }
};

TEST_F(LogFile, ALinkAtTheLogsNameIsNotFollowed) {
    const std::string victim = folder.path("victim");
    std::ofstream(victim) << "not yours\n";
    std::filesystem::create_symlink(victim, log);
    EXPECT_FALSE(Log::setFile(log));
    Log::info("a line");
    EXPECT_EQ(readFile(victim), "not yours\n");
}

TEST_F(LogFile, AFullLogMovesAsideAndANewOneBegins) {
    ASSERT_TRUE(Log::setFile(log, 100));
    for (int i = 0; i < 30; ++i) Log::info("line " + std::to_string(i));  // 13 or 14 bytes each
    Log::setFile("");
    const auto current = readFile(log), older = readFile(log + ".1");
    ASSERT_TRUE(current && older);
    EXPECT_LT(current->size(), 100u);
    EXPECT_GE(older->size(), 100u);
    EXPECT_LT(older->size(), 120u);
    EXPECT_NE(current->find("line 29"), std::string::npos);
    EXPECT_EQ(older->find("line 0\n"), std::string::npos);  // two rotations ago: gone

    ASSERT_TRUE(Log::setFile(log, 10));  // a log already full when the game starts moves aside
    Log::setFile("");
    EXPECT_EQ(readFile(log + ".1"), current);
}

}  // namespace
}  // namespace eng
