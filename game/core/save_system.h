#pragma once

#include <optional>
#include <string>

#include "game/core/player_data.h"

namespace game {

// The save file "DataFile.data" in the persistent data folder: one PlayerData as JSON. Every
// write replaces the whole file atomically, so a crash leaves the old record or the new one.
class SaveSystem {
  public:
    // The persistent data folder, set by the central state before it loads or saves. Empty
    // means the program has no storage: nothing is read and saves fail with an error line.
    static inline std::string folder;
    // True after a successful load; false after a load that found no usable file.
    static inline bool dataLoaded = false;

    static std::string path();
    static bool FileExists();

    // False (with an error line) when the file could not be written; the old file stays whole.
    static bool SaveData(const PlayerData& data);
    // A file that is there but is not a record is kept aside as "DataFile.data.bad" (replacing
    // an older one) with an error line, and reads as none, like a missing file.
    static std::optional<PlayerData> LoadData();
    static bool GetDataReady() { return dataLoaded; }
};

}  // namespace game
