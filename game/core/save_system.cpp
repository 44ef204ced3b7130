// The save file: read, kept aside when it is not player data, and written atomically.
#include "game/core/save_system.h"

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

// Keeps a file that is not player data for a look later, out of the way of the defaults.
void keepAside(const std::string& file, const std::string& why) {
    std::string error;
    const std::string bad = eng::keepAside(file, SaveSystem::kKeptAside, error);
    eng::Log::error("save file " + file + " is not player data (" + why + "); " +
                    (bad.empty() ? "could not keep it aside: " + error : "kept aside as " + bad));
}

eng::BackgroundWriter& saveWriter() {
    static eng::BackgroundWriter writer;
    return writer;
}

void reportFailed(const std::string& file, const std::string& why) {
    eng::Log::error("could not save " + file + ": " + why);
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

bool SaveSystem::FileExists() {
    std::error_code ec;
    return !folder.empty() && std::filesystem::exists(path(), ec);
}

bool SaveSystem::SaveData(const PlayerData& data) {
    WaitForSaves();  // an older save still on its way never lands after this one
    lastError.clear();
    if (suspended) return true;  // a replay plays: nothing of it is saved
    lastError = refusal();
    if (lastError.empty() && eng::writeFileAtomic(path(), data.toJson(), &lastError)) return true;
    reportFailed(folder.empty() ? kFileName : path(), lastError);
    return false;
}

void SaveSystem::SaveInBackground(const PlayerData& data) {
    if (suspended) return;  // a replay plays: nothing of it is saved
    if (const std::string why = refusal(); !why.empty()) {
        lastError = why;
        reportFailed(folder.empty() ? kFileName : path(), why);
        return;
    }
    for (const auto& failed : saveWriter().takeFailures()) reportFailed(failed.path, failed.error);
    saveWriter().write(path(), data.toJson());
}

void SaveSystem::WaitForSaves() {
    saveWriter().flush();
    for (const auto& failed : saveWriter().takeFailures()) reportFailed(failed.path, failed.error);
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
        return std::nullopt;
    }
    if (!why.empty()) eng::Log::warning("save file " + file + ": " + why + "; the rest was read");
    dataLoaded = true;
    return data;
}

}  // namespace game
