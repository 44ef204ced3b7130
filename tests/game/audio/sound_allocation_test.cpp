// Playing and dropping sounds allocate nothing.
#include <cstdlib>
#include <new>

#include "sound_pool.h"

#include "tests/support/counting_allocator.h"

namespace game::testing {
namespace {

TEST_F(SoundPool, PlayingAndDroppingSoundsAllocateNothing) {
    const std::string name = "Cash Register";
    const Sound record{"", &thud, 1.3f, 0.25f};
    const long long before = counting::count();
    named->PlayClip(name);
    pool->PlayCertainClip(record);
    named->PlayClip(name);  // dropped: both sources are busy
    named->PlayClip("Unknown");
    EXPECT_EQ(counting::count(), before);
    EXPECT_TRUE(source(1).isPlaying());
}

}  // namespace
}  // namespace game::testing
