// The process-wide table of live objects and components behind handles, with reused slots.
#include "engine/core/handle.h"

#include <vector>

namespace eng {

namespace {
struct Slot {
    void* thing = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
};
struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays unused so a zero handle never resolves
    uint32_t freeHead = 0;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

Handle HandleTable::add(void* thing) {
    Table& t = table();
    uint32_t index = t.freeHead;
    if (index != 0) {
        t.freeHead = t.slots[index].nextFree;
    } else {
        index = uint32_t(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].thing = thing;
    return {index, t.slots[index].generation};
}

void HandleTable::remove(Handle h) {
    Table& t = table();
    if (h.index == 0 || h.index >= t.slots.size() || t.slots[h.index].generation != h.generation)
        return;
    Slot& s = t.slots[h.index];
    s.thing = nullptr;
    if (++s.generation == 0) s.generation = 1;
    s.nextFree = t.freeHead;
    t.freeHead = h.index;
}

void* HandleTable::get(Handle h) {
    Table& t = table();
    if (h.index == 0 || h.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[h.index];
    return s.generation == h.generation ? s.thing : nullptr;
}

}  // namespace eng
