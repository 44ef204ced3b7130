// Animation during play allocates nothing: clips, events, transitions and bursts after the first.
#include <cstdlib>
#include <new>

#include "anim_fixture.h"
#include "engine/anim/particle_system.h"

#include "tests/support/counting_allocator.h"

using namespace eng;

namespace animtest {
namespace {

using SteadyFrames = AnimTest;

// Both tests warm up first, then compare the allocation count before and after a long run of
// frames. Whatever is set up once, such as start-up work or the storage of a first burst, must
// therefore happen before the first count is read.
TEST_F(SteadyFrames, PlayingClipsWithKeysEventsAndTransitionsAllocatesNothing) {
    AnimationClip bob(1, true);
    bob.track().position(0, {0, 0}).position(0.5, {0, 1}).position(1, {0, 0});
    bob.track("shine").alpha(0, 0).alpha(1, 1).active(0.5, false).active(0.9, true);
    bob.addEvent(0.25, &Probe::Hit, 1);
    Animator* animator = animated("fruit", std::move(bob));
    animator->addState("spin", AnimationClip(0.3));
    animator->addTrigger("spin");
    animator->addTransition({.from = "main", .to = "spin", .when = {{"spin"}}});
    animator->addTransition({.from = "spin", .to = "main", .hasExitTime = true});
    scene->create("shine", &animator->gameObject())->addComponent<Swatch>();
    // The event handler writes here, and a growing vector would be counted as an allocation of the
    // animation.
    journal.reserve(1000);
    frames(2, 1.0 / 30);

    const long long before = counting::count();
    for (int i = 0; i < 300; ++i) {
        // Triggers six times, 50 frames apart, while the spin clip lasts 0.3 s, or nine frames.
        if (i % 50 == 0) animator->setTrigger("spin");
        engine.frame(1.0 / 30);
    }
    EXPECT_EQ(counting::count(), before);
    // Guards against a quiet pass in which the clip's event never fired.
    EXPECT_GT(journal.size(), 5u);
}

TEST_F(SteadyFrames, BurstsAfterTheFirstAllocateNothing) {
    auto* sparks = scene->create("sparks")->addComponent<ParticleSystem>();
    engine.frame(1.0 / 30);
    sparks->play({0, 0}, {});

    const long long before = counting::count();
    for (int i = 0; i < 120; ++i) {
        // Twelve bursts, the last at i = 110, ten frames before the end, so some particles are
        // still alive for the final check.
        if (i % 10 == 0) sparks->play({float(i), 0}, {1, 0, 0, 1});
        engine.frame(1.0 / 30);
    }
    EXPECT_EQ(counting::count(), before);
    EXPECT_FALSE(sparks->particles().empty());
}

}  // namespace
}  // namespace animtest
