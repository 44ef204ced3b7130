#include "game/core/save_system.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/storage/file_io.h"

namespace game {

namespace {

constexpr const char* kFileName = "DataFile.data";

namespace fs = std::filesystem;

// UTC to the microsecond, so that names sort in the order the files were kept aside.
std::string timeStamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long micros = long(duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%06ld", micros);
    return text;
}

// Moves `file` to a name of its own, never over another file; the name it got, or empty.
std::string moveAside(const std::string& file, std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string bad = file + "." + timeStamp() + ".bad";
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0)
            return bad;
        if (errno != EEXIST) break;
    }
    error = std::error_code(errno, std::generic_category()).message();
    return {};
}

// Only the newest files kept aside stay; their names sort by the time they were made.
void forgetOldest(const std::string& file) {
    const fs::path path(file);
    const std::string prefix = path.filename().string() + ".";
    std::vector<fs::path> kept;
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".bad")) kept.push_back(it->path());
    }
    std::sort(kept.begin(), kept.end());
    for (size_t i = 0; i + SaveSystem::kKeptAside < kept.size(); ++i) fs::remove(kept[i], ec);
}

// Keeps a file that is not player data for a look later, out of the way of the defaults.
void keepAside(const std::string& file, const std::string& why) {
    std::string error;
    const std::string bad = moveAside(file, error);
    if (!bad.empty()) forgetOldest(file);
    eng::Log::error("save file " + file + " is not player data (" + why + "); " +
                    (bad.empty() ? "could not keep it aside: " + error : "kept aside as " + bad));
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
    lastError.clear();
    if (suspended) return true;
    if (folder.empty()) {
        lastError = "no data folder";
    } else if (unreadable) {
        lastError = "it could not be read at start-up, and saving would replace it";
    } else if (eng::writeFileAtomic(path(), data.toJson(), &lastError)) {
        return true;
    }
    eng::Log::error(std::string("could not save ") + (folder.empty() ? kFileName : path()) + ": " +
                    lastError);
    return false;
}

std::optional<PlayerData> SaveSystem::LoadData() {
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
