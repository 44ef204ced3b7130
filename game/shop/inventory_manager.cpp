// Numbers the shop's slots by their place.
#include "game/shop/inventory_manager.h"

#include <string>

#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "game/shop/slot.h"

namespace game {

// Numbers the slots from 0 by their position in the list. A null entry is skipped but still uses
// up its number, so a slot's index is its position in `slots`.
void InventoryManager::awake() {
    eng::claimInstance(instance, this);
    for (size_t i = 0; i < slots.size(); ++i)
        if (Slot* s = slots[i].get()) s->index = int(i);
}

void InventoryManager::UpdateSlots() {
    for (size_t i = 0; i < slots.size(); ++i)
        if (const Slot* s = slots[i].get())
            eng::Log::info(std::to_string(s->index) + ", i:" + std::to_string(i));
}

}  // namespace game
