// The routine frame pool: free lists by size class, refilled a chunk at a time.
#include "engine/core/routine_pool.h"

#include <new>

namespace eng {

namespace {
constexpr size_t kClasses = 6;  // 128 .. 4096 bytes
constexpr size_t kChunkBlocks = 32;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* free[kClasses] = {};
    uint64_t systemAllocations = 0;
};

Pool& pool() {
    static Pool p;
    return p;
}

size_t classOf(size_t size) {
    size_t c = 0, cap = 128;
    while (cap < size && c < kClasses) cap <<= 1, ++c;
    return c;
}

size_t blockSize(size_t c) { return size_t(128) << c; }

void refill(Pool& p, size_t c) {
    const size_t bs = blockSize(c);
    // Chunks are never returned: the pool only grows to the largest number of live routines.
    auto* chunk = static_cast<char*>(::operator new(bs * kChunkBlocks));
    ++p.systemAllocations;
    for (size_t i = 0; i < kChunkBlocks; ++i) {
        auto* b = reinterpret_cast<FreeBlock*>(chunk + i * bs);
        b->next = p.free[c];
        p.free[c] = b;
    }
}
}  // namespace

void* RoutinePool::allocate(size_t size) {
    Pool& p = pool();
    const size_t c = classOf(size);
    if (c >= kClasses) {
        ++p.systemAllocations;
        return ::operator new(size);
    }
    if (!p.free[c]) refill(p, c);
    FreeBlock* b = p.free[c];
    p.free[c] = b->next;
    return b;
}

void RoutinePool::release(void* block, size_t size) {
    Pool& p = pool();
    const size_t c = classOf(size);
    if (c >= kClasses) {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    b->next = p.free[c];
    p.free[c] = b;
}

uint64_t RoutinePool::systemAllocations() { return pool().systemAllocations; }

}  // namespace eng
