#pragma once

#include <string>
#include <string_view>

#include "engine/platform/storage/env_lookup.h"
#include "engine/platform/storage/storage.h"

namespace eng {

// Storage on the local disk. Tests use it on a temporary folder.
class DiskStorage final : public Storage {
  public:
    DiskStorage(std::string dataFolder, std::string streamingAssetsFolder);

    // Created on the first call (and retried on later calls if that failed).
    const std::string& dataFolder() const override;
    const std::string& streamingAssetsFolder() const override { return streamingAssets_; }

    // $XDG_DATA_HOME/<appName>, else $HOME/.local/share/<appName>, else under the user's home
    // from the password database.
    static std::string defaultDataFolder(std::string_view appName,
                                         const EnvLookup& env = processEnvironment);

    // The first assets/StreamingAssets folder found in the executable's folder or up to four
    // folders above it (a build tree or an installed tree), else `fallback` if it is a folder,
    // else empty.
    static std::string findStreamingAssets(const std::string& executablePath,
                                           const std::string& fallback = sourceTreeAssets());

    // The running program's own file.
    static std::string executablePath();

    // The source tree's assets/StreamingAssets when the build names the source tree
    // (YUMBLER_SOURCE_DIR), so programs run from anywhere during development; else empty.
    static std::string sourceTreeAssets();

  private:
    std::string data_;
    std::string streamingAssets_;
    mutable bool created_ = false;
};

}  // namespace eng
