// The save file: read, kept aside when it is not player data, and written atomically.
#include "game/core/save_system.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/storage/background_writer.h"
#include "engine/platform/storage/file_io.h"
#include "engine/platform/storage/kept_aside.h"

namespace game {

namespace {

constexpr const char* kFileName = "DataFile.data";
// The last save that read back whole, for when the newest one is broken.
constexpr const char* kWholeName = "DataFile.data.whole";

// The player reads standard error when the log's folder is the one that fails.
void tell(const std::string& line) {
    std::fprintf(stderr, "yumbler: %s\n", line.c_str());
}

// Keeps a file that is not player data for a look later, out of the way of the defaults.
void keepAside(const std::string& file, const std::string& why) {
    std::string error;
    const std::string bad = eng::keepAside(file, SaveSystem::kKeptAside, error);
    const std::string line =
        "save file " + file + " is not player data (" + why + "); " +
        (bad.empty() ? "could not keep it aside: " + error : "kept aside as " + bad);
    eng::Log::error(line);
    tell(line);
}

eng::BackgroundWriter& saveWriter() {
    static eng::BackgroundWriter writer;
    return writer;
}

void reportFailed(const std::string& file, const std::string& why) {
    eng::Log::error("could not save " + file + ": " + why);
}

std::string latest;   // the newest save asked for
// What the whole copy holds (or is on its way to hold), and where.
std::string wholeCopy, wholeCopyPath;
int unconfirmed = 0;  // background saves not yet known to have landed
bool restoredUntold = false, resetUntold = false, failedUntold = false, savedUntold = false;

// The first failure of a run of them is told; the saves after it are tried again.
void saveFailed(const std::string& why) {
    if (SaveSystem::folder.empty() || SaveSystem::failing) return;
    SaveSystem::failing = true;
    failedUntold = true;
    savedUntold = false;
    tell("could not save " + SaveSystem::path() + ": " + why + "; trying again");
}

void saveLanded() {
    if (!SaveSystem::failing) return;
    SaveSystem::failing = false;
    failedUntold = false;
    savedUntold = true;
    eng::Log::info("saved " + SaveSystem::path() + " after all");
    tell("saved " + SaveSystem::path() + " after all");
}

// Takes the failed background saves and reports them; true when there were any.
bool takeFailures() {
    const auto failures = saveWriter().takeFailures();
    for (const auto& failed : failures) reportFailed(failed.path, failed.error);
    if (!failures.empty()) SaveSystem::lastError = failures.back().error;
    return !failures.empty();
}

bool readsWhole(const std::string& text) {
    std::string notes;
    return PlayerData::fromJson(text, &notes) && notes.empty();
}

// A save that reads back whole becomes the copy to fall back on; it is written on the save
// writer's thread, so the frame never waits for it.
void keepWhole(const std::string& text) {
    const std::string copy = SaveSystem::wholePath();
    if ((wholeCopyPath == copy && text == wholeCopy) || !readsWhole(text)) return;
    wholeCopy = text;
    wholeCopyPath = copy;
    saveWriter().write(copy, text);
}

// Before the save file is replaced, what it holds is read back: when whole, it is kept.
void keepWholeBeforeReplacing() {
    if (const auto text = eng::readFile(SaveSystem::path())) keepWhole(*text);
}

// The whole copy when the newest save is broken, written back as the save file.
std::optional<PlayerData> fallBackToWhole(const std::string& file) {
    const auto text = eng::readFile(SaveSystem::wholePath());
    std::optional<PlayerData> data = text ? PlayerData::fromJson(*text) : std::nullopt;
    if (!data) return std::nullopt;
    std::string why;
    if (!eng::writeFileAtomic(file, *text, &why))
        eng::Log::error("could not put the last whole save back as " + file + ": " + why);
    eng::Log::info("went back to the last whole save, " + SaveSystem::wholePath());
    tell("went back to the last whole save, " + SaveSystem::wholePath());
    wholeCopy = *text;
    wholeCopyPath = SaveSystem::wholePath();
    return data;
}

// Why the file must not be saved now, or nothing.
std::string refusal() {
    if (SaveSystem::folder.empty()) return "no data folder";
    if (SaveSystem::unreadable)
        return "it could not be read at start-up, and saving would replace it";
    return {};
}

}  // namespace

std::string SaveSystem::path() {
    return folder + "/" + kFileName;
}

std::string SaveSystem::wholePath() {
    return folder + "/" + kWholeName;
}

bool SaveSystem::FileExists() {
    std::error_code ec;
    return !folder.empty() && std::filesystem::exists(path(), ec);
}

bool SaveSystem::SaveData(const PlayerData& data) {
    WaitForSaves();  // an older save still on its way never lands after this one
    lastError.clear();
    if (suspended) return true;  // a replay plays: nothing of it is saved
    latest = data.toJson();
    lastError = refusal();
    if (lastError.empty()) keepWholeBeforeReplacing();
    if (lastError.empty() && eng::writeFileAtomic(path(), latest, &lastError)) {
        saveLanded();
        return true;
    }
    reportFailed(folder.empty() ? kFileName : path(), lastError);
    saveFailed(lastError);
    return false;
}

void SaveSystem::SaveInBackground(const PlayerData& data) {
    if (suspended) return;  // a replay plays: nothing of it is saved
    latest = data.toJson();
    if (const std::string why = refusal(); !why.empty()) {
        lastError = why;
        reportFailed(folder.empty() ? kFileName : path(), why);
        saveFailed(why);
        return;
    }
    if (takeFailures()) saveFailed(lastError);
    keepWholeBeforeReplacing();
    ++unconfirmed;
    saveWriter().write(path(), latest);
}

void SaveSystem::WaitForSaves() {
    saveWriter().flush();
    if (takeFailures())
        saveFailed(lastError);
    else if (unconfirmed > 0)
        saveLanded();
    unconfirmed = 0;
}

// On the frame's thread: a save that fails again fails at once (a full disk, a read-only
// folder), and one that lands waits for the disk only this once.
bool SaveSystem::RetryFailedSave() {
    WaitForSaves();
    if (!failing) return true;
    std::string why;
    if (!refusal().empty() || !eng::writeFileAtomic(path(), latest, &why)) return false;
    saveLanded();
    return true;
}

std::optional<SaveSystem::Notice> SaveSystem::TakeNotice() {
    for (auto [untold, notice] :
         {std::pair{&restoredUntold, Notice::Restored}, std::pair{&resetUntold, Notice::Reset}, std::pair{&failedUntold, Notice::Failed},
          std::pair{&savedUntold, Notice::Saved}})
        if (*untold) {
            *untold = false;
            return notice;
        }
    return std::nullopt;
}

std::optional<PlayerData> SaveSystem::LoadData() {
    WaitForSaves();
    dataLoaded = false;
    unreadable = false;
    if (folder.empty()) {
        eng::Log::error(std::string("no data folder to read ") + kFileName + " from");
        return std::nullopt;
    }
    const std::string file = path();
    if (!FileExists()) {
        eng::Log::error("File Not Exist in" + file);
        return std::nullopt;
    }
    std::string why;
    const auto text = eng::readFile(file, &why);
    if (!text) {
        unreadable = true;
        eng::Log::error("the save file is there but could not be read (" + why +
                        "); playing with the defaults, and nothing is saved over it");
        return std::nullopt;
    }
    std::optional<PlayerData> data = PlayerData::fromJson(*text, &why);
    if (!data) {
        keepAside(file, why);
        data = fallBackToWhole(file);
        (data ? restoredUntold : resetUntold) = true;
        dataLoaded = data.has_value();
        return data;
    }
    if (!why.empty()) eng::Log::warning("save file " + file + ": " + why + "; the rest was read");
    keepWhole(*text);
    dataLoaded = true;
    return data;
}

}  // namespace game
