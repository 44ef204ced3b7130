// A global allocator that counts its calls, for tests and benchmarks of allocation-free frames.
#pragma once

// Counts every call to the global allocator in the program that includes this header (once),
// so a test or a benchmark can show that a stretch of frames asks for no memory.
#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // our new is malloc

namespace counting {
inline std::atomic<long long> allocations{0};
inline long long count() { return allocations.load(std::memory_order_relaxed); }
}  // namespace counting

void* operator new(std::size_t size) {
    counting::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
