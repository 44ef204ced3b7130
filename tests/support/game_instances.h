// A fresh start for each game test: no single instance left from an earlier engine, save reread.
#pragma once

#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/core/save_system.h"
#include "game/gameplay/catch_feedback.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/localization/localization_manager.h"
#include "game/online/auth_controller.h"
#include "game/online/db_manager.h"
#include "game/online/fb_manager.h"
#include "game/online/highscore_controller.h"
#include "game/gameplay/menu_manager.h"
#include "game/screens/scene_controller.h"
#include "game/screens/transition_controller.h"
#include "game/screens/tutorial_controller.h"
#include "game/shop/inventory_manager.h"
#include "game/shop/shop_manager.h"

namespace game::testing {

// Every test starts as a fresh program would: no single instance of an earlier test's engine
// is taken for a live one, and the save file is read again.
inline void forgetInstances() {
    GameManager::instance = {};
    ManagersContainer::instance = {};
    SoundManager::instance = {};
    LevelController::instance = {};
    PlayerController::instance = {};
    SceneController::instance = {};
    TransitionController::instance = {};
    TutorialController::instance = {};
    MenuManager::instance = {};
    DBManager::instance = {};
    FBManager::instance = {};
    AuthController::instance = {};
    HighscoreController::instance = {};
    LocalizationManager::instance = {};
    ShopManager::instance = {};
    InventoryManager::instance = {};
    CatchFeedback::instance = {};
    SaveSystem::dataLoaded = false;
    SaveSystem::failing = false;  // and nothing left to tell
    while (SaveSystem::TakeNotice()) {
    }
}

}  // namespace game::testing
