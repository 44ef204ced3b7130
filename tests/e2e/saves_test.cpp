// What the driver's `set` does to the player's save file, through the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "run_program.h"

using nlohmann::json;

namespace {

// Checks the driver's set command from both sides: the answer it prints and the save file it
// leaves behind. Each test makes an empty folder here and passes it as a second --data-dir, after
// the one runProgram adds, and relies on the later one counting. The folder is cleared here
// because runProgram empties only its own.
std::string ownFolder(const char* name) {
    const std::string folder = ::testing::TempDir() + "/e2e-saves-" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A file that is absent or not JSON gives a discarded value; the parse itself does not throw.
json fileAt(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

TEST(Saves, ASetBeforeTheFirstFrameChangesTheLoadedRecordOnly) {
    const std::string data = ownFolder("first");
    const Result r = runProgram("--script - --seed 1 --data-dir " + data,
                                "set tutorial false\nframes 2\nstate\nquit\n", "LANG=ar_EG.UTF-8 ");
    ASSERT_EQ(r.exitCode, 0);
    // One answer each for set, frames, state and quit, which puts the state at index 2.
    ASSERT_EQ(r.lines.size(), 4u);
    const json state = json::parse(r.lines[2]);
    EXPECT_EQ(state["gm"]["language"], 2);  // the first run's language, not a zero
    EXPECT_EQ(state["gm"]["tutorial"], false);
    EXPECT_EQ(state["gm"]["parentalGate"], true);
    const json file = fileAt(data + "/DataFile.data");
    EXPECT_EQ(file["language"], 2);
    EXPECT_EQ(file["tutorial"], false);
    EXPECT_EQ(file["sound"], true);
}

TEST(Saves, SetRefusesValuesOutsideAFieldsRangeAndSaysWhenItCouldNotSave) {
    const std::string data = ownFolder("range");
    // No folder can be created beneath a regular file, so the last case cannot save.
    std::ofstream(data + "/plain") << "a file where the data folder should be";
    const struct {
        const char* dataDir;
        const char* command;
        bool ok;
        const char* error;
    } cases[] = {
        {"", "set rewardedCoins -1", false, "bad value -1 for rewardedCoins"},
        {"", "set yumblerFruits 6", false, "bad value 6 for yumblerFruits"},
        {"", "set language 3", false, "bad value 3 for language"},
        {"", "set itemAmulet 0x2", false, "bad value 0x2 for itemAmulet"},
        {"", "set yumblerFruits 5", true, ""},
        {"/plain/yumbler", "set rewardedCoins 10", false, "set, but could not save: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Result r = runProgram("--script - --data-dir " + data + c.dataDir,
                                    std::string(c.command) + "\nquit\n");
        ASSERT_EQ(r.exitCode, 0);
        ASSERT_GE(r.lines.size(), 2u);
        // The last line answers quit and the one before it answers set; counting from the end
        // tolerates extra lines printed earlier.
        const json answer = json::parse(r.lines[r.lines.size() - 2]);
        EXPECT_EQ(answer["ok"], c.ok) << r.lines[0];
        if (!c.ok) {
            // Searching backwards from position 0 matches only at the start, so text may follow
            // the expected message.
            EXPECT_EQ(answer["error"].get<std::string>().rfind(c.error, 0), 0u) << answer;
        }
    }
}

}  // namespace
