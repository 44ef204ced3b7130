#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/platform/storage/file_io.h"
#include "game/core/player_data.h"
#include "tests/game/core/core_fixture.h"

namespace game::testing {
namespace {

using eng::LogLevel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using GM = GameManager;

struct IntField {
    const char* name;
    int GM::*field;
};
struct BoolField {
    const char* name;
    bool GM::*field;
};

// The saved fields by their names in the file.
const IntField kInts[] = {
    {"language", &GM::language},
    {"yumblerFruits", &GM::yumblerFruits},
    {"cruncherFruits", &GM::cruncherFruits},
    {"itemAmulet", &GM::itemAmulet},
    {"rewardedCoins", &GM::rewardedCoins},
    {"ff_highscore", &GM::ff_highscore},
};
const BoolField kBools[] = {
    {"sound", &GM::sound},
    {"tutorial", &GM::tutorial},
    {"allowToConnect", &GM::allowToConnect},
    {"connected1stTime", &GM::connected1stTime},
    {"showInLeaderBoard", &GM::showInLeaderBoard},
    {"askedToConnect", &GM::askedToConnect},
    {"agreementAccepted", &GM::agreementAccepted},
    {"itemLoaded", &GM::itemsLoaded},
    {"ffScoresLoaded", &GM::ffScoresLoaded},
    {"parentalGate", &GM::parentalGate},
    {"errorItemPosting", &GM::errorItemPosting},
    {"errorItemLoading", &GM::errorItemLoading},
    {"errorFFPosting", &GM::errorFFPosting},
};

nlohmann::json readJson(const std::string& path) {
    return nlohmann::json::parse(eng::readFile(path).value_or(""), nullptr, false);
}

void plantFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

struct SaveFile : CoreTest {
    eng::testing::TempFolder folder;
    std::string saveFile() const { return folder.path("DataFile.data"); }
};

// Each pattern gives every boolean field a different code (its number, in binary), so over
// the patterns each field is both true and false and no two fields always agree: a field
// written under another's name or read into another's place shows.
TEST_F(SaveFile, EveryFieldSurvivesARestartUnderItsOwnName) {
    for (int pattern = 0; pattern < 4; ++pattern) {
        SCOPED_TRACE(pattern);
        const std::string userId = "user-" + std::to_string(pattern) + " \xd9\x85";
        {
            Program first(folder.root());
            for (size_t i = 0; i < std::size(kInts); ++i)
                first.gm->*kInts[i].field = 10 * pattern + int(i) + 2;
            for (size_t i = 0; i < std::size(kBools); ++i)
                first.gm->*kBools[i].field = ((i + 1) >> pattern) & 1;
            first.gm->userId = userId;
            first.gm->SaveData();
        }
        EXPECT_THAT(folder.names(), ElementsAre("DataFile.data"));
        const nlohmann::json file = readJson(saveFile());
        EXPECT_FALSE(file.contains("itemsLoaded"));

        GameManager::instance = {};
        Program second(folder.root());
        second.engine.frame(kFrame);  // the start-up step loads the file
        EXPECT_TRUE(SaveSystem::GetDataReady());
        EXPECT_EQ(second.gm->userId, userId);
        EXPECT_EQ(file.value("userId", ""), userId);
        for (size_t i = 0; i < std::size(kInts); ++i) {
            SCOPED_TRACE(kInts[i].name);
            EXPECT_EQ(second.gm->*kInts[i].field, 10 * pattern + int(i) + 2);
            EXPECT_EQ(file.value(kInts[i].name, -1), 10 * pattern + int(i) + 2);
        }
        for (size_t i = 0; i < std::size(kBools); ++i) {
            SCOPED_TRACE(kBools[i].name);
            const bool expected = ((i + 1) >> pattern) & 1;
            EXPECT_EQ(second.gm->*kBools[i].field, expected);
            ASSERT_TRUE(file.contains(kBools[i].name));
            EXPECT_EQ(file[kBools[i].name], expected);
        }
    }
}

TEST_F(SaveFile, LoadingTouchesOnlyTheSavedFields) {
    {
        Program first(folder.root());
        first.gm->SaveData();
    }
    GameManager::instance = {};
    Program second(folder.root());
    second.gm->scores = 55;
    second.gm->connected = true;
    second.gm->totalScores = 42;
    second.gm->LoadData();
    EXPECT_EQ(second.gm->scores, 55);
    EXPECT_TRUE(second.gm->connected);
    EXPECT_EQ(second.gm->totalScores, 42);
}

TEST_F(SaveFile, SavingFromAnotherCopyWritesTheCentralState) {
    Program run(folder.root());
    run.gm->rewardedCoins = 321;
    GameManager other;  // never attached: not the instance
    other.rewardedCoins = 5;
    other.SaveData();
    EXPECT_EQ(readJson(saveFile()).value("rewardedCoins", -1), 321);
}

struct FirstRunCase {
    const char* system;
    int language;
};

TEST_F(SaveFile, FirstRunWritesTheDefaultsInTheSystemLanguage) {
    const FirstRunCase cases[] = {{"ar", kArabic}, {"en", kEnglish}, {"fr", kEnglish}};
    for (const FirstRunCase& c : cases) {
        SCOPED_TRACE(c.system);
        GameManager::instance = {};
        eng::testing::TempFolder fresh;
        eng::LogCapture log;
        Program run(fresh.root(), c.system);
        run.gm->sound = run.gm->tutorial = run.gm->parentalGate = false;
        run.gm->allowToConnect = run.gm->showInLeaderBoard = run.gm->askedToConnect = true;
        run.gm->agreementAccepted = run.gm->connected1stTime = true;
        run.engine.frame(kFrame);

        const GameManager& gm = *run.gm;
        EXPECT_EQ(gm.language, c.language);
        EXPECT_TRUE(gm.sound && gm.tutorial && gm.parentalGate);
        EXPECT_FALSE(gm.allowToConnect || gm.showInLeaderBoard || gm.askedToConnect ||
                     gm.agreementAccepted || gm.connected1stTime);
        EXPECT_FALSE(SaveSystem::GetDataReady());
        EXPECT_EQ(log.count(LogLevel::Error), 0);  // a first run is not an error
        const nlohmann::json file = readJson(fresh.path("DataFile.data"));
        EXPECT_EQ(file.value("language", -1), c.language);
        EXPECT_EQ(file.value("parentalGate", false), true);
    }
}

TEST_F(SaveFile, WithoutStorageOrSystemTheGameStartsInEnglishAndSavesFailLoudly) {
    Program run(folder.root());
    run.engine.platform().storage = nullptr;
    run.engine.platform().system = nullptr;
    eng::LogCapture log;
    run.engine.frame(kFrame);
    EXPECT_EQ(run.gm->language, kEnglish);
    EXPECT_TRUE(run.gm->parentalGate);
    EXPECT_TRUE(log.contains(LogLevel::Error, "could not save"));
}

TEST_F(SaveFile, AMissingFileReadsAsNoneWithTheErrorLine) {
    SaveSystem::folder = folder.root();
    SaveSystem::dataLoaded = true;
    eng::LogCapture log;
    EXPECT_FALSE(SaveSystem::LoadData());
    EXPECT_FALSE(SaveSystem::GetDataReady());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].message, "File Not Exist in" + saveFile());

    Program run(folder.root());
    run.gm->rewardedCoins = 9;
    run.gm->LoadData();  // nothing to load: the state stays as it was
    EXPECT_EQ(run.gm->rewardedCoins, 9);
}

nlohmann::json validRecord() {
    GameManager gm;
    return nlohmann::json::parse(PlayerData(gm).toJson());
}

std::string recordWith(const char* field, const nlohmann::json& value) {
    nlohmann::json record = validRecord();
    record[field] = value;
    return record.dump();
}

std::string recordWithout(const char* field) {
    nlohmann::json record = validRecord();
    record.erase(field);
    return record.dump();
}

TEST_F(SaveFile, AFileThatIsNotARecordIsKeptAsideAndReplacedByTheDefaults) {
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"garbage", "\x01\x02 not json at all {"},
        {"empty", ""},
        {"a JSON array", "[1, 2, 3]"},
        {"a string where a number goes", recordWith("rewardedCoins", "500")},
        {"a number where a bool goes", recordWith("sound", 1)},
        {"a fraction", recordWith("yumblerFruits", 1.5)},
        {"a count beyond an int", recordWith("rewardedCoins", 1LL << 40)},
        {"a missing field", recordWithout("errorFFPosting")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameManager::instance = {};
        plantFile(folder.path("DataFile.data.bad"), "an older bad file");
        plantFile(saveFile(), c.content);
        eng::LogCapture log;
        Program run(folder.root(), "ar");
        run.engine.frame(kFrame);

        EXPECT_EQ(eng::readFile(folder.path("DataFile.data.bad")), c.content);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(LogLevel::Error, "DataFile.data.bad"));
        EXPECT_FALSE(SaveSystem::GetDataReady());
        EXPECT_EQ(run.gm->language, kArabic);
        EXPECT_EQ(run.gm->rewardedCoins, 0);
        EXPECT_EQ(readJson(saveFile()).value("language", -1), kArabic);  // a good file again
    }
}

TEST_F(SaveFile, AFailedWriteLogsWhyAndTheGameGoesOn) {
    plantFile(folder.path("plain"), "a file where the data folder should be");
    Program run(folder.path("plain/yumbler"));
    eng::LogCapture log;
    run.engine.frame(kFrame);  // first run: the defaults cannot be written
    const std::string target = folder.path("plain/yumbler/DataFile.data");
    EXPECT_TRUE(log.contains(LogLevel::Error, "could not save " + target + ": "));
    EXPECT_TRUE(run.gm->parentalGate);

    log.clear();
    run.gm->rewardedCoins = 10;
    run.gm->SaveData();  // a later save fails the same way and returns
    EXPECT_TRUE(log.contains(LogLevel::Error, "could not save " + target + ": "));
    run.engine.frame(kFrame);
    EXPECT_EQ(run.gm->rewardedCoins, 10);
}

}  // namespace
}  // namespace game::testing
