#include <cstdlib>
#include <new>

#include "sound_pool.h"

// Counts every allocation this program makes, so a test can show a stretch of code makes none.
namespace {
std::size_t allocations = 0;
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace game::testing {
namespace {

TEST_F(SoundPool, PlayingAndDroppingSoundsAllocateNothing) {
    const std::string name = "Cash Register";
    const Sound record{"", &thud, 1.3f, 0.25f};
    const std::size_t before = allocations;
    named->PlayClip(name);
    pool->PlayCertainClip(record);
    named->PlayClip(name);  // dropped: both sources are busy
    named->PlayClip("Unknown");
    EXPECT_EQ(allocations, before);
    EXPECT_TRUE(source(1).isPlaying());
}

}  // namespace
}  // namespace game::testing
