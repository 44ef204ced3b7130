// Finding the data folder (XDG, home, password database) and the assets folder near the executable.
#include "engine/platform/storage/disk_storage.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/platform/storage/file_io.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

constexpr int kAssetSearchDepth = 4;  // bin/, build/<config>/app/ and the like

// Set and non-empty; XDG also asks to ignore relative paths.
std::string absoluteVariable(const EnvLookup& env, const char* name) {
    const char* value = env(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string homeFromPasswordDatabase() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string(".");
}

}  // namespace

DiskStorage::DiskStorage(std::string dataFolder, std::string streamingAssetsFolder)
    : data_(std::move(dataFolder)), streamingAssets_(std::move(streamingAssetsFolder)) {}

const std::string& DiskStorage::dataFolder() const {
    if (!created_) {
        std::string error;
        created_ = ensureDirectory(data_, &error);
        if (!created_) Log::error(error);
    }
    return data_;
}

std::string DiskStorage::defaultDataFolder(std::string_view appName, const EnvLookup& env) {
    const std::string xdg = absoluteVariable(env, "XDG_DATA_HOME");
    if (!xdg.empty()) return (fs::path(xdg) / appName).string();
    std::string home = absoluteVariable(env, "HOME");
    if (home.empty()) home = homeFromPasswordDatabase();
    return (fs::path(home) / ".local" / "share" / appName).string();
}

std::string DiskStorage::findAssets(const std::string& executablePath, std::string_view appName) {
    std::error_code ec;
    fs::path folder = fs::path(executablePath).parent_path();
    for (int level = 0; level <= kAssetSearchDepth && !folder.empty(); ++level) {
        // share/games/<appName> is where Debian puts the data of a game in /usr/games
        for (const fs::path& candidate :
             {folder / "share" / appName, folder / "share" / "games" / appName})
            if (fs::is_directory(candidate / "StreamingAssets", ec)) return candidate.string();
        if (folder == folder.root_path()) break;
        folder = folder.parent_path();
    }
    return {};
}

std::string DiskStorage::executablePath() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

}  // namespace eng
