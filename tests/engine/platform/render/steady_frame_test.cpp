// Drawing an unchanged busy frame allocates nothing, counted at the C allocator.

// Counts calls to the C allocator, which cairo, pixman and pango use, by standing in for it.
// Sanitizer builds bring their own allocator, so the count is only taken without them.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "tests/engine/platform/render/busy_frame.h"

#if defined(__SANITIZE_ADDRESS__)
#define YUMBLER_COUNTS_MALLOC 0
#else
#define YUMBLER_COUNTS_MALLOC 1
#endif

#if YUMBLER_COUNTS_MALLOC
namespace {
std::atomic<long> allocations{0};
}

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    *out = memalign(alignment, size);
    return *out ? 0 : 12;  // ENOMEM
}
void free(void* p) {
    __libc_free(p);
}
}
#endif

namespace eng {
namespace {

TEST(SteadyFrame, DrawingAnUnchangedFrameAllocatesNothing) {
#if YUMBLER_COUNTS_MALLOC
    test::BusyFrame frame;
    frame.draw();  // rasterizes the art, renders the labels, makes the tinted copies
    frame.draw();
    const long before = allocations.load();
    frame.draw();
    EXPECT_EQ(allocations.load() - before, 0);
#else
    GTEST_SKIP() << "the sanitizer's allocator cannot be counted";
#endif
}

}  // namespace
}  // namespace eng
