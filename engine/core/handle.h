// Generation-checked handles into the table of live objects and components.
#pragma once

#include <cstdint>

namespace eng {

// A generation-checked index into the process-wide table of live objects and components.
// A handle whose thing was destroyed resolves to null instead of dangling.
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 is never live
    constexpr bool operator==(const Handle&) const = default;
};

class HandleTable {
public:
    static Handle add(void* thing);
    static void remove(Handle h);
    static void* get(Handle h);
};

}  // namespace eng
