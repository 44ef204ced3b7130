// Tests of disk storage: the data folder from XDG or home, the assets and executable found.
#include "engine/platform/storage/disk_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "tests/engine/platform/storage/fake_env.h"
#include "tests/support/temp_folder.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using testing::lookupIn;
using testing::TempFolder;

TEST(DiskStorage, DefaultDataFolderFollowsXdgThenHome) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string folder;
    };
    // The third case shows that an empty XDG_DATA_HOME counts as unset and falls through to HOME.
    const Case cases[] = {
        {{{"XDG_DATA_HOME", "/xdg/data"}, {"HOME", "/home/p"}}, "/xdg/data/game"},
        {{{"HOME", "/home/p"}}, "/home/p/.local/share/game"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.local/share/game"},
        // relative XDG paths are to be ignored
        {{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/p"}}, "/home/p/.local/share/game"},
    };
    for (const Case& c : cases) {
        // The lookup keeps a reference to the map, which is fine here because the cases outlive
        // the call.
        EXPECT_EQ(DiskStorage::defaultDataFolder("game", lookupIn(c.env)), c.folder);
    }
}

TEST(DiskStorage, FindsItsAssetsUpToFourFoldersAboveTheExecutable) {
    // <root>/l5/l4/l3/l2/l1/bin/program; share/game planted at one level at a time.
    const fs::path levels[] = {"l5", "l4", "l3", "l2", "l1", "bin"};
    // The level is counted from bin: 0 plants share/game in bin itself, 1 in l1 and 4 in l4, the
    // last that is found. At 5 it sits in l5, and the result must be empty.
    for (int above = 0; above <= 5; ++above) {
        SCOPED_TRACE(above);
        // A new folder each round keeps the assets planted at a lower level from being found in a
        // later one.
        TempFolder folder;
        fs::path bin = folder.root();
        for (const auto& level : levels) bin /= level;
        fs::create_directories(bin);
        // The program file is never created, so the search has to work from the path alone.
        const std::string program = (bin / "program").string();
        fs::path prefix = bin;
        for (int i = 0; i < above; ++i) prefix = prefix.parent_path();
        const fs::path assets = prefix / "share" / "game";
        fs::create_directories(assets);
        // a share/game without StreamingAssets is some other program's folder
        EXPECT_EQ(DiskStorage::findAssets(program, "game"), "");
        fs::create_directories(assets / "StreamingAssets");
        EXPECT_EQ(DiskStorage::findAssets(program, "game"), above <= 4 ? assets.string() : "");
    }
}

TEST(DiskStorage, FindsTheDataOfAGameLaidOutAsDebianLaysOutGames) {
    TempFolder folder;
    fs::create_directories(folder.path("usr/games"));
    // One level above usr/games is usr, and the data lies in share/games/game there rather than in
    // share/game.
    fs::create_directories(folder.path("usr/share/games/game/StreamingAssets"));
    EXPECT_EQ(DiskStorage::findAssets(folder.path("usr/games/program"), "game"),
              folder.path("usr/share/games/game"));
    // share/<appName> beside it is found first
    fs::create_directories(folder.path("usr/share/game/StreamingAssets"));
    // Both layouts now exist under usr, so this call checks their order and not just that
    // something is found.
    EXPECT_EQ(DiskStorage::findAssets(folder.path("usr/games/program"), "game"),
              folder.path("usr/share/game"));
}

TEST(DiskStorage, FindsItsOwnExecutable) {
    // Only the file name is compared, so the build folder may be anywhere, but the test binary
    // must be called test_storage.
    EXPECT_EQ(fs::path(DiskStorage::executablePath()).filename(), "test_storage");
}

TEST(DiskStorage, CreatesTheDataFolderWhenFirstAsked) {
    TempFolder folder;
    // Constructing the storage touches nothing on disk; the first dataFolder() call creates the
    // folder along with its parent share.
    const DiskStorage storage(folder.path("share/game"), folder.path("assets"));
    EXPECT_FALSE(fs::exists(folder.path("share")));
    EXPECT_EQ(storage.dataFolder(), folder.path("share/game"));
    EXPECT_TRUE(fs::is_directory(folder.path("share/game")));
    // The assets folder was never created, so its path comes back as given, without a check that
    // it exists.
    EXPECT_EQ(storage.streamingAssetsFolder(), folder.path("assets"));
}

TEST(DiskStorage, LogsADataFolderThatCannotBeCreated) {
    TempFolder folder;
    // A regular file stands where the parent folder would have to be, so creating plain/game must
    // fail.
    std::ofstream(folder.path("plain")) << "in the way";
    const DiskStorage storage(folder.path("plain/game"), "");
    LogCapture log;
    // The path is returned even though the folder could not be made; the failure shows only in the
    // log.
    EXPECT_EQ(storage.dataFolder(), folder.path("plain/game"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "plain/game"));
}

}  // namespace
}  // namespace eng
