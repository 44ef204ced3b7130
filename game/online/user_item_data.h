// The inventory record of a signed-in player in the cloud.
#pragma once

#include <string>

namespace game {

// The inventory record of a signed-in player in the cloud ("items/{userID}"): a snapshot of
// the coins and the three kinds of shop items when it is made.
struct UserItemData {
    std::string userID;
    int coins = 0;
    int yumblerFruits = 0;
    int cruncherFruits = 0;
    int luckyAmulets = 0;

    UserItemData();

    // One compact JSON object, fields in this order.
    std::string toJson() const;
};

}  // namespace game
