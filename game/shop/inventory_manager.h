// The shop's shelf: its slots in display order.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

class Slot;

// The shop's shelf: its slots in display order, each numbered by its place.
class InventoryManager : public eng::Component {
  public:
    std::vector<eng::Ref<Slot>> slots;
    int slotIndex = 0;  // the slot of the last purchase

    static inline eng::Ref<InventoryManager> instance;

    void awake() override;
    // Run after every purchase: one log line per slot, its index and its place.
    void UpdateSlots();
};

}  // namespace game
