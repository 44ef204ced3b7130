// The central state's save file: first-run defaults, loading and saving.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/storage/storage.h"
#include "engine/platform/storage/system_info.h"
#include "game/core/game_manager.h"
#include "game/core/player_data.h"
#include "game/core/save_system.h"

namespace game {

namespace {

// A program without storage (a bare test engine) has no save file: it starts from the
// first-run defaults every time, and its saves log an error.
void useDataFolder(eng::Engine& engine) {
    const eng::Storage* storage = engine.platform().storage;
    SaveSystem::folder = storage ? storage->dataFolder() : std::string();
}

bool systemIsArabic(eng::Engine& engine) {
    const eng::SystemInfo* system = engine.platform().system;
    return system && system->language() == "ar";
}

}  // namespace

void GameManager::InitializeData() {
    if (dataInitialized_) return;
    dataInitialized_ = true;
    useDataFolder(engine());
    if (SaveSystem::FileExists()) {
        setFirstRunDefaults();  // what an older file lacks
        LoadData();
        // A file that cannot be read stays as it is: the defaults are played in memory only.
        if (SaveSystem::GetDataReady() || SaveSystem::unreadable) return;
        // The file was not player data and has been kept aside: the defaults replace it.
    }
    setFirstRunDefaults();
    SaveData();
}

void GameManager::setFirstRunDefaults() {
    connected1stTime = false;
    sound = true;
    tutorial = true;
    allowToConnect = false;
    showInLeaderBoard = false;
    askedToConnect = false;
    agreementAccepted = false;
    parentalGate = true;
    language = systemIsArabic(engine()) ? kArabic : kEnglish;
}

void GameManager::LoadData() {
    if (!instance) {
        eng::Log::error("could not load the save file: there is no game state");
        return;
    }
    useDataFolder(instance->engine());
    if (const auto data = SaveSystem::LoadData()) data->applyTo(*instance);
}

bool GameManager::SaveData() {
    if (!instance) {
        eng::Log::error("could not save: there is no game state");
        return false;
    }
    useDataFolder(instance->engine());
    return PlayerData(*instance).SaveData();
}

}  // namespace game
