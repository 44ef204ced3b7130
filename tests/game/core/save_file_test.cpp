// The save file: fields by name, ranges, broken files kept aside, failed saves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/platform/storage/file_io.h"
#include "game/core/player_data.h"
#include "game/core/save_notice.h"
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
        // every count in its range: items under the shop's caps, a language code the game knows
        auto value = [&](size_t i) {
            if (i == 0) return kEnglish + pattern % 2;  // language: English and Arabic in turn
            const int v = 10 * pattern + int(i) + 2;
            return PlayerData::inRange(kInts[i].name, v) == v ? v : pattern % 2 + int(i) % 2;
        };
        {
            Program first(folder.root());
            for (size_t i = 0; i < std::size(kInts); ++i) first.gm->*kInts[i].field = value(i);
            for (size_t i = 0; i < std::size(kBools); ++i)
                first.gm->*kBools[i].field = ((i + 1) >> pattern) & 1;
            first.gm->userId = userId;
            first.gm->SaveData();
        }
        SaveSystem::WaitForSaves();
        // from the second pattern on, the save before it read back whole and was kept
        if (pattern == 0)
            EXPECT_THAT(folder.names(), ElementsAre("DataFile.data"));
        else
            EXPECT_THAT(folder.names(), ElementsAre("DataFile.data", "DataFile.data.whole"));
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
            EXPECT_EQ(second.gm->*kInts[i].field, value(i));
            EXPECT_EQ(file.value(kInts[i].name, -1), value(i));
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

std::vector<std::string> keptAside(const eng::testing::TempFolder& folder) {
    std::vector<std::string> out;
    for (const std::string& name : folder.names())
        if (name.starts_with("DataFile.data.") && name.ends_with(".bad")) out.push_back(name);
    return out;
}

TEST_F(SaveFile, AFileThatIsNotAJsonObjectIsKeptAsideAndReplacedByTheDefaults) {
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"garbage", "\x01\x02 not json at all {"},
        {"empty", ""},
        {"a JSON array", "[1, 2, 3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameManager::instance = {};
        eng::testing::TempFolder fresh;
        plantFile(fresh.path("DataFile.data"), c.content);
        eng::LogCapture log;
        Program run(fresh.root(), "ar");
        run.engine.frame(kFrame);

        const auto aside = keptAside(fresh);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(eng::readFile(fresh.path(aside[0])), c.content);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(LogLevel::Error, aside[0]));
        EXPECT_FALSE(SaveSystem::GetDataReady());
        EXPECT_EQ(run.gm->language, kArabic);
        EXPECT_EQ(readJson(fresh.path("DataFile.data")).value("language", -1),
                  kArabic);  // good again
    }
}

TEST_F(SaveFile, ABrokenFileNeverReplacesOneKeptBeforeAndOnlyTheNewestAreKept) {
    for (int i = 0; i < SaveSystem::kKeptAside + 2; ++i) {
        GameManager::instance = {};
        plantFile(saveFile(), "broken " + std::to_string(i));
        Program run(folder.root());
        run.engine.frame(kFrame);
        const auto aside = keptAside(folder);
        ASSERT_EQ(aside.size(), size_t(std::min(i + 1, SaveSystem::kKeptAside))) << i;
        EXPECT_EQ(eng::readFile(folder.path(aside.back())), "broken " + std::to_string(i));
    }
    EXPECT_EQ(eng::readFile(folder.path(keptAside(folder).front())), "broken 2");  // 0 and 1 went
}

// An older file (a field missing) or one field of the wrong type: the rest of the record is
// the player's, and only that field takes its first-run default.
TEST_F(SaveFile, APartialOrMistypedFileKeepsEveryFieldItCanRead) {
    const struct {
        const char* what;
        std::string content;
        bool GM::*flag;  // the field that falls back, when it is a flag
        bool flagDefault;
    } cases[] = {
        {"a missing field", recordWithout("parentalGate"), &GM::parentalGate, true},
        {"a number where a bool goes", recordWith("sound", 1), &GM::sound, true},
        {"a string where a number goes", recordWith("rewardedCoins", "500"), nullptr, false},
        {"a fraction", recordWith("rewardedCoins", 1.5), nullptr, false},
        {"a count beyond an int", recordWith("rewardedCoins", 1LL << 40), nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameManager::instance = {};
        nlohmann::json record = nlohmann::json::parse(c.content);
        if (record.contains("ff_highscore")) record["ff_highscore"] = 4321;
        if (record["rewardedCoins"].is_number_integer() && record["rewardedCoins"] == 0)
            record["rewardedCoins"] = 77;
        if (record.contains("sound") && record["sound"].is_boolean()) record["sound"] = false;
        if (record.contains("parentalGate")) record["parentalGate"] = false;
        record["language"] = kArabic;
        plantFile(saveFile(), record.dump());
        eng::LogCapture log;
        Program run(folder.root(), "en");
        run.engine.frame(kFrame);

        EXPECT_TRUE(keptAside(folder).empty());
        EXPECT_TRUE(SaveSystem::GetDataReady());
        EXPECT_EQ(log.count(LogLevel::Error), 0);
        EXPECT_EQ(log.count(LogLevel::Warning), 1);
        EXPECT_EQ(run.gm->ff_highscore, 4321);
        EXPECT_EQ(run.gm->language, kArabic);
        if (c.flag) {
            EXPECT_EQ(run.gm->*c.flag, c.flagDefault);
            EXPECT_EQ(run.gm->rewardedCoins, 77);
        } else {
            EXPECT_EQ(run.gm->rewardedCoins, 0);
            EXPECT_FALSE(run.gm->sound);
        }
    }
}

TEST_F(SaveFile, CountsOutOfTheirRangeAreBroughtIntoItWhenRead) {
    const struct {
        const char* field;
        int saved, read;
    } cases[] = {
        {"rewardedCoins", -5, 0},
        {"ff_highscore", -1, 0},
        {"yumblerFruits", 99, kMaxYumblerFruits},
        {"cruncherFruits", 7, kMaxCruncherFruits},
        {"itemAmulet", -2, 0},
        {"itemAmulet", 3, 3},
        {"language", 0, kEnglish},
        {"language", 7, kEnglish},
        {"language", kArabic, kArabic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.saved));
        const auto data = PlayerData::fromJson(recordWith(c.field, c.saved));
        ASSERT_TRUE(data);
        GM gm;
        data->applyTo(gm);
        const nlohmann::json back = nlohmann::json::parse(PlayerData(gm).toJson());
        EXPECT_EQ(back[c.field], c.read);
    }
}

// A directory in the file's place reads like a disk that fails: the file is there, but no
// bytes come. The player's file is never renamed or saved over; the game plays on.
TEST_F(SaveFile, AFileThatCannotBeReadIsNeitherRenamedNorSavedOver) {
    std::filesystem::create_directory(saveFile());
    plantFile(saveFile() + "/inside", "the player's data, for all we know");
    eng::LogCapture log;
    Program run(folder.root(), "ar");
    run.engine.frame(kFrame);
    EXPECT_TRUE(log.contains(LogLevel::Error, "could not be read"));
    EXPECT_EQ(run.gm->language, kArabic);  // the defaults, in memory
    EXPECT_TRUE(run.gm->parentalGate);

    log.clear();
    run.gm->rewardedCoins = 5;
    EXPECT_FALSE(run.gm->SaveData());
    EXPECT_TRUE(log.contains(LogLevel::Error, "could not save"));
    EXPECT_TRUE(std::filesystem::is_directory(saveFile()));
    EXPECT_TRUE(keptAside(folder).empty());
    EXPECT_EQ(eng::readFile(saveFile() + "/inside"), "the player's data, for all we know");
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

std::vector<SaveSystem::Notice> notices() {
    std::vector<SaveSystem::Notice> told;
    while (const auto n = SaveSystem::TakeNotice()) told.push_back(*n);
    return told;
}

// A data folder that cannot be written (a file stands where it should be) until the test mends
// it. A failed save is told once, tried again quietly, and told again when it lands.
TEST_F(SaveFile, AFailedSaveIsToldOnceTriedAgainAndToldWhenItLands) {
    using N = SaveSystem::Notice;
    const struct {
        const char* how;
        void (*save)(const PlayerData&);
    } ways[] = {
        {"at once", [](const PlayerData& d) { SaveSystem::SaveData(d); }},
        {"in the background",
         [](const PlayerData& d) {
             SaveSystem::SaveInBackground(d);
             SaveSystem::WaitForSaves();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        GameManager::instance = {};
        SaveSystem::failing = false;
        eng::testing::TempFolder fresh;
        plantFile(fresh.path("plain"), "a file where the data folder should be");
        Program run(fresh.path("plain/yumbler"));
        ::testing::internal::CaptureStderr();
        run.engine.frame(kFrame);  // the first run's defaults cannot be written
        run.gm->rewardedCoins = 7;
        way.save(PlayerData(*run.gm));
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(told, HasSubstr("yumbler: could not save " + fresh.path("plain/yumbler")));
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1);  // one line for the run of them
        EXPECT_TRUE(SaveSystem::failing);
        EXPECT_THAT(notices(), ElementsAre(N::Failed));

        eng::LogCapture log;
        EXPECT_FALSE(SaveSystem::RetryFailedSave());
        EXPECT_TRUE(log.lines().empty());  // trying again is quiet
        EXPECT_TRUE(notices().empty());

        std::filesystem::remove(fresh.path("plain"));
        std::filesystem::create_directories(fresh.path("plain/yumbler"));
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(SaveSystem::RetryFailedSave());
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("after all"));
        EXPECT_FALSE(SaveSystem::failing);
        EXPECT_THAT(notices(), ElementsAre(N::Saved));
        EXPECT_EQ(readJson(fresh.path("plain/yumbler/DataFile.data")).value("rewardedCoins", -1),
                  7);
    }
}

TEST_F(SaveFile, ABrokenSaveSetAsideIsToldAndAProgramWithoutAFolderTellsNothing) {
    plantFile(saveFile(), "not json");
    ::testing::internal::CaptureStderr();
    {
        Program run(folder.root());
        run.engine.frame(kFrame);
    }
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("is not player data ("));
    EXPECT_THAT(notices(), ElementsAre(SaveSystem::Notice::Reset));

    GameManager::instance = {};
    Program bare(folder.root());
    bare.engine.platform().storage = nullptr;
    bare.engine.frame(kFrame);
    EXPECT_FALSE(bare.gm->SaveData());
    EXPECT_FALSE(SaveSystem::failing);
    EXPECT_TRUE(notices().empty());
}

// A player's progress over two runs, then the newest save broken (cut short, or scribbled over):
// the next start sets it aside, goes back to the save before it, which read back whole, and
// writes it back as the save file, so nothing of it is lost and the start after that reads it.
TEST_F(SaveFile, ABrokenNewestSaveFallsBackToTheLastWholeOneWithNothingOfItLost) {
    const struct {
        const char* what;
        bool cut;  // cut short, else overwritten with garbage
    } cases[] = {{"cut short", true}, {"scribbled over", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        eng::testing::TempFolder fresh;
        const std::string file = fresh.path("DataFile.data");
        std::string whole;
        {
            GameManager::instance = {};
            Program first(fresh.root());
            first.engine.frame(kFrame);
            first.gm->rewardedCoins = 5;
            first.gm->ff_highscore = 2480;
            first.gm->yumblerFruits = 3;
            first.gm->language = kArabic;
            first.gm->userId = "player-1";
            ASSERT_TRUE(first.gm->SaveData());
            whole = *eng::readFile(file);
        }
        {
            GameManager::instance = {};
            Program second(fresh.root());
            second.engine.frame(kFrame);
            ASSERT_EQ(second.gm->rewardedCoins, 5);
            second.gm->rewardedCoins = 6;  // the save that breaks
            ASSERT_TRUE(second.gm->SaveData());
        }
        SaveSystem::WaitForSaves();
        const std::string newest = *eng::readFile(file);
        plantFile(file, c.cut ? newest.substr(0, newest.size() / 2) : "Egarbage");
        while (SaveSystem::TakeNotice()) {
        }

        ::testing::internal::CaptureStderr();
        GameManager::instance = {};
        eng::LogCapture log;
        Program third(fresh.root());
        third.engine.frame(kFrame);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                    HasSubstr("went back to the last whole save"));
        EXPECT_TRUE(SaveSystem::GetDataReady());
        EXPECT_EQ(third.gm->rewardedCoins, 5);
        EXPECT_EQ(third.gm->ff_highscore, 2480);
        EXPECT_EQ(third.gm->yumblerFruits, 3);
        EXPECT_EQ(third.gm->language, kArabic);
        EXPECT_EQ(third.gm->userId, "player-1");
        EXPECT_EQ(eng::readFile(file), whole);  // the save file again, whole
        EXPECT_EQ(keptAside(fresh).size(), 1u);
        EXPECT_THAT(notices(), ElementsAre(SaveSystem::Notice::Restored));
    }
}

// With the whole copy broken as well, there is nothing to go back to: the progress starts anew
// and the player is told so.
TEST_F(SaveFile, ABrokenSaveWithABrokenWholeCopyStartsAnew) {
    plantFile(saveFile(), "{\"rewardedCoins\": 6");
    plantFile(folder.path("DataFile.data.whole"), "{\"rewardedCoins\"");
    ::testing::internal::CaptureStderr();
    Program run(folder.root());
    run.engine.frame(kFrame);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(SaveSystem::GetDataReady());
    EXPECT_EQ(run.gm->rewardedCoins, 0);
    EXPECT_THAT(notices(), ElementsAre(SaveSystem::Notice::Reset));
}

// The notice shows what the save tells, and while saving fails it tries again every few
// seconds of real time, also while the game is paused.
TEST_F(SaveFile, TheNoticeShowsWhatTheSaveTellsAndTriesAgainWhilePaused) {
    plantFile(folder.path("plain"), "a file where the data folder should be");
    Program run(folder.path("plain/yumbler"));
    eng::AnimationSystem animation{run.engine};
    eng::GameObject* box = run.scene->create("notice");
    auto* look = box->addComponent<eng::Animator>();
    look->updateMode = eng::AnimatorUpdate::RealTime;
    look->addState("hidden", eng::AnimationClip(0.1));
    for (const char* t : {"failed", "restored", "reset", "saved"}) {
        look->addTrigger(t);
        look->addState(t, eng::AnimationClip(1));
        look->addTransition({.to = t, .when = {{t}}});
    }
    box->addComponent<SaveNotice>()->look = look;
    ::testing::internal::CaptureStderr();
    run.engine.frame(kFrame);
    run.engine.frame(kFrame);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(look->currentState(), "failed");

    run.engine.time().setTimeScale(0);
    std::filesystem::remove(folder.path("plain"));
    std::filesystem::create_directories(folder.path("plain/yumbler"));
    int frames = 0;
    ::testing::internal::CaptureStderr();
    while (SaveSystem::failing && frames < 30 * 10) {
        run.engine.frame(kFrame);
        ++frames;
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_NEAR(frames * kFrame, SaveNotice::kRetrySeconds, 0.1);
    run.engine.frame(kFrame);
    EXPECT_EQ(look->currentState(), "saved");
    EXPECT_TRUE(std::filesystem::exists(folder.path("plain/yumbler/DataFile.data")));
}

}  // namespace
}  // namespace game::testing
