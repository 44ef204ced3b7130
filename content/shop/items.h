// The items the shop sells, one of each kind.
#pragma once

#include "game/shop/item.h"

namespace content {

// The items the shop sells, one of each kind. A good game earns a coin or two, so a few good
// games buy any of them.
const game::Item& yumblerFruitItem();
const game::Item& cruncherFruitItem();
const game::Item& luckyAmuletItem();

}  // namespace content
