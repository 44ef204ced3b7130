// Tests of the settings stores: typed reads, the JSON file, damaged files, failed saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/storage/file_io.h"
#include "engine/platform/storage/file_settings_store.h"
#include "engine/platform/storage/memory_settings_store.h"
#include "tests/support/temp_folder.h"

namespace eng {
namespace {

using testing::TempFolder;

// Each row stores one value and reads it back through all three getters, with fallbacks that no
// row stores, so a returned fallback shows a type mismatch. The only crossing is from int to
// float: 7 reads as 7.0f, but 2.5f is not cut down to an int and the text "42" is not parsed.
TEST(SettingsStore, ReadsAValueOnlyAsItsOwnTypeOrAnIntAsAFloat) {
    struct Case {
        // Empty means the key is never set, so has() must be false and all three getters must give
        // their fallback.
        std::optional<SettingsStore::Value> stored;
        int asInt;
        float asFloat;
        std::string asString;
    };
    const Case cases[] = {
        {7, 7, 7.0f, "none"},
        {2.5f, -1, 2.5f, "none"},
        {std::string("42"), -1, -1.5f, "42"},
        {std::nullopt, -1, -1.5f, "none"},
    };
    for (const Case& c : cases) {
        MemorySettingsStore store;
        if (c.stored) store.set("key", *c.stored);
        EXPECT_EQ(store.has("key"), c.stored.has_value());
        EXPECT_EQ(store.getInt("key", -1), c.asInt);
        EXPECT_EQ(store.getFloat("key", -1.5f), c.asFloat);
        EXPECT_EQ(store.getString("key", "none"), c.asString);
    }
}

// A key holds one value whatever its type: the string pushes out the int, so getInt gives its
// fallback and not the old 10. remove() returns whether there was anything to remove.
TEST(SettingsStore, SetReplacesAndRemoveForgets) {
    MemorySettingsStore store;
    store.setInt("ff_highscore", 10);
    store.setString("ff_highscore", "ten");
    EXPECT_EQ(store.getString("ff_highscore"), "ten");
    EXPECT_EQ(store.getInt("ff_highscore", -1), -1);
    EXPECT_TRUE(store.remove("ff_highscore"));
    EXPECT_FALSE(store.has("ff_highscore"));
    EXPECT_FALSE(store.remove("ff_highscore"));
}

TEST(FileSettingsStore, EveryChangeIsOnDiskAtOnceAsAJsonObject) {
    TempFolder folder;
    const std::string path = folder.path("settings.json");
    FileSettingsStore writer(path);
    writer.setInt("ff_highscore", 1234);
    writer.setFloat("volume", 0.35f);
    writer.setString("language", "ar");
    writer.setString("name", "يمبلر");
    writer.setInt("gone", 1);
    writer.remove("gone");

    const FileSettingsStore reader(path);  // while the writer is still alive: nothing buffered
    EXPECT_EQ(reader.get("ff_highscore"), SettingsStore::Value(1234));
    EXPECT_EQ(reader.get("volume"), SettingsStore::Value(0.35f));
    EXPECT_EQ(reader.getString("language"), "ar");
    EXPECT_EQ(reader.getString("name"), "يمبلر");
    EXPECT_FALSE(reader.has("gone"));

    // Parsing the file apart from the store ties down the format, while key order and spacing stay
    // free. The volume must be written as the short decimal 0.35: the float widened to double is
    // about 0.34999999, which would not compare equal.
    const auto json = nlohmann::json::parse(*readFile(path));
    EXPECT_EQ(json, nlohmann::json::parse(R"({"ff_highscore": 1234, "volume": 0.35,
                                              "language": "ar", "name": "يمبلر"})"));
    // Saving may leave nothing else behind, neither a temporary file nor a .bad copy.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"settings.json"});
}

// The copies a damaged settings file left beside it, oldest first.
std::vector<std::string> keptCopies(const TempFolder& folder) {
    // Nothing is sorted here: the order is the one names() gives, and the test of several copies
    // depends on it.
    std::vector<std::string> out;
    for (const std::string& name : folder.names())
        if (name.starts_with("settings.json.") && name.ends_with(".bad"))
            out.push_back(folder.path(name));
    return out;
}

TEST(FileSettingsStore, DamagedFileIsKeptUnderADatedNameAndTheStoreStartsEmpty) {
    // A cut-off object, an array, an empty file, a bare string and a byte that is not UTF-8. Two
    // of these are valid JSON, so parsing is not enough: the top level must be an object.
    for (const std::string damaged : {"{\"ff_highscore\": 12", "[1, 2]", "", "\"text\"", "\xff"}) {
        SCOPED_TRACE(damaged);
        TempFolder folder;
        const std::string path = folder.path("settings.json");
        std::ofstream(path, std::ios::binary) << damaged;
        // Has to exist before the store, whose constructor finds the damage and logs it.
        LogCapture log;

        FileSettingsStore store(path);
        EXPECT_FALSE(store.has("ff_highscore"));
        const auto kept = keptCopies(folder);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(log.contains(LogLevel::Error, "keeping it as " + kept[0]));
        EXPECT_EQ(readFile(kept[0]), damaged);

        // The first save after the damage makes a new file at the original path and must leave the
        // kept copy as it was.
        store.setInt("ff_highscore", 5);
        EXPECT_EQ(FileSettingsStore(path).getInt("ff_highscore"), 5);
        EXPECT_EQ(readFile(kept[0]), damaged);
    }
}

TEST(FileSettingsStore, ASecondDamagedFileNeverReplacesTheFirstAndOnlyTheNewestFewStay) {
    TempFolder folder;
    const std::string path = folder.path("settings.json");
    std::vector<std::string> damaged;
    // Two more damaged files than are kept, so the two oldest copies must go and kept[i] matches
    // damaged[i + 2]. With a limit of 3, files 0 to 4 would leave 2, 3 and 4. The rounds follow
    // each other at once, so names made in the same moment must still differ and stay in order.
    for (int i = 0; i < FileSettingsStore::kKeptAside + 2; ++i) {
        damaged.push_back("{broken " + std::to_string(i));
        std::ofstream(path) << damaged.back();
        // Constructing the store is enough to set the file aside, which frees the path for the
        // next round.
        const FileSettingsStore store(path);
    }
    const auto kept = keptCopies(folder);
    ASSERT_EQ(kept.size(), size_t(FileSettingsStore::kKeptAside));
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(readFile(kept[i]), damaged[i + 2]);
}

TEST(FileSettingsStore, SkipsValuesOfOtherTypesAndKeepsNumbersOutsideIntAsFloats) {
    TempFolder folder;
    const std::string path = folder.path("settings.json");
    // With a 32-bit int, 5000000000 and its negative are out of range. 18446744073709551615 is
    // 2^64 - 1, which does not fit a signed 64-bit integer either, so the loader has to treat
    // unsigned numbers separately.
    std::ofstream(path) << R"({"ok": 1, "flag": true, "list": [1], "none": null,
                              "huge": 5000000000, "hugest": 18446744073709551615,
                              "low": -5000000000, "tiny": -1e-3})";
    LogCapture log;
    const FileSettingsStore store(path);
    EXPECT_EQ(store.get("ok"), SettingsStore::Value(1));
    EXPECT_EQ(store.get("huge"), SettingsStore::Value(5e9f));
    EXPECT_EQ(store.get("hugest"), SettingsStore::Value(1.8446744e19f));
    EXPECT_EQ(store.get("low"), SettingsStore::Value(-5e9f));
    EXPECT_EQ(store.get("tiny"), SettingsStore::Value(-1e-3f));
    for (const char* skipped : {"flag", "list", "none"}) {
        EXPECT_FALSE(store.has(skipped));
        EXPECT_TRUE(log.contains(LogLevel::Warning, skipped));
    }
}

TEST(FileSettingsStore, TextThatIsNotUtf8StillSaves) {
    TempFolder folder;
    const std::string path = folder.path("settings.json");
    // The byte 0xFF never occurs in UTF-8, and the JSON library throws on it by default when
    // writing. The save must replace it, so the text read back differs from the text set.
    FileSettingsStore(path).setString("name", "ab\xff");
    EXPECT_EQ(FileSettingsStore(path).getString("name"), "ab\xEF\xBF\xBD");  // U+FFFD
}

TEST(FileSettingsStore, SaveFailureIsLoggedAndTheValueKept) {
    TempFolder folder;
    // The folder "missing" is never created: constructing the store works, but each save fails to
    // open its file.
    FileSettingsStore store(folder.path("missing/settings.json"));
    LogCapture log;
    store.setInt("ff_highscore", 3);
    EXPECT_TRUE(log.contains(LogLevel::Error, "No such file or directory"));
    EXPECT_EQ(store.getInt("ff_highscore"), 3);
}

}  // namespace
}  // namespace eng
