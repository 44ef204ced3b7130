// A pool that recycles routine frames so that starting routines during play does not allocate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eng {

// Recycles routine frames by size class so that starting routines during play does not reach
// the system allocator once the pool is warm.
class RoutinePool {
public:
    static void* allocate(size_t size);
    static void release(void* block, size_t size);
    // How often the pool itself had to ask the system for memory.
    static uint64_t systemAllocations();
};

}  // namespace eng
