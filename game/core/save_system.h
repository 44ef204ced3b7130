// The save file: read, kept aside when it is not player data, and written atomically, at once
// or on a thread of its own.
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
    // The file is there but could not be read (permissions, an I/O error): the game plays on
    // with the defaults in memory and never saves over the file the player may still want.
    static inline bool unreadable = false;
    // Why the last save failed.
    static inline std::string lastError;
    // While a replay plays nothing is written: the player's record stays as it was.
    static inline bool suspended = false;
    // How many files that were not player data are kept aside, the newest ones.
    static constexpr int kKeptAside = 5;

    static std::string path();
    // The last save that read back whole: what a broken save file falls back to.
    static std::string wholePath();
    static bool FileExists();

    // False (with an error line, and the reason in lastError) when the file could not be
    // written, or must not be: the old file stays whole.
    static bool SaveData(const PlayerData& data);
    // Saves on the save writer's thread, so the frame never waits for the disk (the saves
    // after network answers). The saves keep their order with each other and with SaveData, a
    // newer save replaces one still waiting, and the writer writes what waits before the
    // program ends. A save that must not be made is refused at once with SaveData's error
    // line; one that fails on the disk is reported at the next save, load or wait.
    static void SaveInBackground(const PlayerData& data);
    // Waits until every save asked for has reached the disk, reporting those that failed.
    static void WaitForSaves();
    // A file that is not a JSON object is kept aside as "DataFile.data.<time>.bad" (never over
    // an older one; the newest kKeptAside are kept) with an error line; the last save that
    // read back whole (wholePath) then takes its place, or, without one, it reads as none,
    // like a missing file. A save file that reads back whole is kept as that copy before a
    // save replaces it. Fields missing or mistyped take defaults and counts out of range are
    // brought into it, with a warning line. A file that cannot be read reads as none and
    // sets `unreadable`.
    static std::optional<PlayerData> LoadData();
    static bool GetDataReady() { return dataLoaded; }

    // What the player is told about the save, on screen and on standard error: saving failed
    // (and is tried again until it lands), a broken file was set aside and the last whole save
    // came back, or there was none and the progress starts anew, or a save that had failed
    // landed after all.
    enum class Notice { Failed, Restored, Reset, Saved };
    // True while the newest save asked for has not reached the disk. A program without a data
    // folder (a bare test engine) never counts as failing: it has nowhere to save.
    static inline bool failing = false;
    // The oldest notice the player has not been told yet; the screen that tells them takes it.
    static std::optional<Notice> TakeNotice();
    // Writes the newest save again while saving fails; a try that fails again stays quiet.
    // True when the save is on the disk now.
    static bool RetryFailedSave();
};

}  // namespace game
