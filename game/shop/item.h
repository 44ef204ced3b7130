// One kind of item the shop sells, as content defines it.
#pragma once

#include <string>

#include "game/core/types.h"

namespace game {

// One kind of item the shop sells, as content defines it: its names and descriptions in both
// languages, its picture, its price in coins and how many one purchase adds.
struct Item {
    ItemType type = ItemType::YUMBLER_FRUIT;
    std::string enName, arName;
    std::string enDescription, arDescription;
    std::string icon;  // sprite
    int price = 0;
    int qtn = 1;
    // What a purchase asks first ("Buy a Lucky amulet for 2 coins?").
    std::string enQuestion, arQuestion;
};

}  // namespace game
