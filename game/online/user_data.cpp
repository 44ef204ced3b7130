// The two cloud records of the signed-in player, made from the game's state.
#include "game/online/user_data.h"

#include "game/core/game_manager.h"
#include "game/online/fb_manager.h"
#include "game/online/user_item_data.h"

namespace game {

namespace {

// Fills the score and inventory records by copying from FBManager and GameManager at construction,
// so later changes in the game do not reach a record. Either manager may be absent: its fields
// then keep their defaults, and the id is empty without FBManager.
std::string signedInId() {
    const FBManager* fb = FBManager::instance.get();
    return fb ? fb->userID : std::string();
}

}  // namespace

UserData::UserData() : UserData(0) {}

UserData::UserData(int score) {
    userID = signedInId();
    highscore = score;
    if (const FBManager* fb = FBManager::instance.get()) username = fb->username;
    // Without a GameManager postData stays false, which keeps the player off the list.
    if (const GameManager* gm = GameManager::instance.get()) postData = gm->showInLeaderBoard;
}

UserItemData::UserItemData() {
    userID = signedInId();
    if (const GameManager* gm = GameManager::instance.get()) {
        coins = gm->rewardedCoins;
        yumblerFruits = gm->yumblerFruits;
        cruncherFruits = gm->cruncherFruits;
        luckyAmulets = gm->itemAmulet;
    }
}

}  // namespace game
