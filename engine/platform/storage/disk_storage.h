// Storage on the local disk: the player's data folder and the installed assets folder.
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

    // The program's assets folder (the one holding StreamingAssets/): the first
    // share/<appName> or share/games/<appName> found in the executable's folder or up to four
    // folders above it, so an installed tree (<prefix>/bin/program, <prefix>/share/<appName>;
    // /usr/games/program, /usr/share/games/<appName>) works wherever it lands, and so does a
    // build tree laid out the same way. Empty when there is none.
    static std::string findAssets(const std::string& executablePath, std::string_view appName);

    // The running program's own file.
    static std::string executablePath();

  private:
    std::string data_;
    std::string streamingAssets_;
    mutable bool created_ = false;
};

}  // namespace eng
