// The two cloud records and their JSON form.
#include "game/online/user_data.h"

#include <nlohmann/json.hpp>

#include "game/core/game_manager.h"
#include "game/online/fb_manager.h"
#include "game/online/name_cut.h"
#include "game/online/user_item_data.h"

namespace game {

namespace {

std::string compact(const nlohmann::ordered_json& record) {
    // A name that is not UTF-8 is sent with replacement characters rather than not at all.
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

const std::string& signedInId() {
    static const std::string none;
    const FBManager* fb = FBManager::instance.get();
    return fb ? fb->userID : none;
}

}  // namespace

UserData::UserData() : UserData(0) {}

UserData::UserData(int score) : userID(signedInId()), highscore(score) {
    if (const FBManager* fb = FBManager::instance.get()) username = fb->username;
    if (const GameManager* gm = GameManager::instance.get()) postData = gm->showInLeaderBoard;
}

std::string UserData::toJson() const {
    nlohmann::ordered_json record;
    record["userID"] = userID;
    record["username"] = cutToCharacters(username, kStoredNameCharacters);
    record["highscore"] = highscore;
    record["postData"] = postData;
    return compact(record);
}

UserItemData::UserItemData() : userID(signedInId()) {
    if (const GameManager* gm = GameManager::instance.get()) {
        coins = gm->rewardedCoins;
        yumblerFruits = gm->yumblerFruits;
        cruncherFruits = gm->cruncherFruits;
        luckyAmulets = gm->itemAmulet;
    }
}

std::string UserItemData::toJson() const {
    nlohmann::ordered_json record;
    record["userID"] = userID;
    record["coins"] = coins;
    record["yumblerFruits"] = yumblerFruits;
    record["cruncherFruits"] = cruncherFruits;
    record["luckyAmulets"] = luckyAmulets;
    return compact(record);
}

}  // namespace game
