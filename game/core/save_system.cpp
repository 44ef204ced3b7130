#include "game/core/save_system.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/storage/file_io.h"

namespace game {

namespace {

constexpr const char* kFileName = "DataFile.data";

// Keeps an unreadable file for a look later and out of the way of the defaults that follow.
void keepAside(const std::string& file, const std::string& why) {
    const std::string bad = file + ".bad";
    std::error_code ec;
    std::filesystem::rename(file, bad, ec);
    eng::Log::error(
        "save file " + file + " is not player data (" + why + "); " +
        (ec ? "could not keep it aside as " + bad + ": " + ec.message() : "kept aside as " + bad));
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
    if (folder.empty()) {
        eng::Log::error(std::string("could not save ") + kFileName + ": no data folder");
        return false;
    }
    std::string error;
    if (eng::writeFileAtomic(path(), data.toJson(), &error)) return true;
    eng::Log::error("could not save " + path() + ": " + error);
    return false;
}

std::optional<PlayerData> SaveSystem::LoadData() {
    dataLoaded = false;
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
    std::optional<PlayerData> data;
    if (const auto text = eng::readFile(file, &why)) data = PlayerData::fromJson(*text, &why);
    if (!data) {
        keepAside(file, why);
        return std::nullopt;
    }
    dataLoaded = true;
    return data;
}

}  // namespace game
