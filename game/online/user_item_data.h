// The inventory record of the signed-in player, made from the game's state.
#pragma once

#include <string>

#include "wire/records.h"

namespace game {

// The inventory record of a signed-in player in the cloud ("items/{userID}"): a snapshot of
// the coins and the three kinds of shop items when it is made.
struct UserItemData : wire::ItemsRecord {
    UserItemData();

    // One compact JSON object, fields in order.
    std::string toJson() const { return wire::toJson(*this); }
};

}  // namespace game
