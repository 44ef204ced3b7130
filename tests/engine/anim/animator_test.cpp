// Tests of animators: triggers, bools, exit times, refused transitions, real time, inactive ones.
#include <nlohmann/json.hpp>

#include "anim_fixture.h"

using namespace eng;

namespace animtest {
namespace {

// Fixture for tests that follow one animator from state to state. `animator` is null until build()
// or the test itself sets it, and state() dereferences it, so one of those must come first.
struct Machine : AnimTest {
    Animator* animator = nullptr;

    // An animator with looping, empty states of a second each, "idle" first.
    void build(std::initializer_list<const char*> states) {
        GameObject* o = scene->create("machine");
        animator = o->addComponent<Animator>();
        // Order matters: the animator starts in the state added first unless setDefaultState()
        // names another. The clips loop, so a state does not run out while a test waits in it.
        for (const char* s : states) animator->addState(s, AnimationClip(1, true));
    }
    std::string state() const { return std::string(animator->currentState()); }
};

// Frames of 0.1 s are counted against a 0.5 s intro. The trigger is set while the intro plays, has
// to survive until idle can use it, and must then be gone, because the transition out of "first"
// asks for the same trigger.
TEST_F(Machine, ATriggerWaitsUntilATransitionUsesItAndIsUsedOnce) {
    GameObject* o = scene->create("machine");
    animator = o->addComponent<Animator>();
    animator->addTrigger("go");
    animator->addState("intro", AnimationClip(0.5));
    for (const char* s : {"idle", "first", "second"}) animator->addState(s, AnimationClip(1, true));
    ASSERT_TRUE(animator->addTransition({.from = "intro", .to = "idle", .hasExitTime = true}));
    ASSERT_TRUE(animator->addTransition({.from = "idle", .to = "first", .when = {{"go"}}}));
    ASSERT_TRUE(animator->addTransition({.from = "first", .to = "second", .when = {{"go"}}}));

    engine.frame(0.1);
    animator->setTrigger("go");  // nothing from the intro waits for it
    // Four frames have now run, 0.4 s of the 0.5 s intro, so the exit time is not reached and the
    // trigger stays set.
    frames(3, 0.1);
    EXPECT_EQ(state(), "intro");
    EXPECT_TRUE(animator->getBool("go"));
    // The fifth frame reaches 0.5 s. It takes one transition only: the waiting trigger moves idle
    // on in the next frame, not in this one.
    frames(1, 0.1);  // the intro ends
    EXPECT_EQ(state(), "idle");
    frames(1, 0.1);
    EXPECT_EQ(state(), "first");
    EXPECT_FALSE(animator->getBool("go"));
    // Had the trigger survived its use, these frames would have carried the machine on to
    // "second".
    frames(3, 0.1);
    EXPECT_EQ(state(), "first");

    animator->setTrigger("go");
    // Resetting before a frame has run withdraws the trigger, so no transition gets to see it.
    animator->resetTrigger("go");
    frames(1, 0.1);
    EXPECT_EQ(state(), "first");
}

TEST_F(Machine, BoolsDriveTransitionsAndAnyStateNeverRestartsItsTarget) {
    build({"idle", "open", "hurt"});
    animator->addBool("open");
    animator->addBool("hurt");
    animator->addTransition({.from = "idle", .to = "open", .when = {{"open", true}}});
    animator->addTransition({.from = "open", .to = "idle", .when = {{"open", false}}});
    // With no `from`, the transition applies in whatever state the animator is, "hurt" itself
    // included while the bool stays true.
    animator->addTransition({.to = "hurt", .when = {{"hurt", true}}});
    animator->addTransition({.from = "hurt", .to = "idle", .when = {{"hurt", false}}});

    frames(2, 0.1);
    EXPECT_EQ(state(), "idle");
    animator->setBool("open", true);
    frames(3, 0.1);
    EXPECT_EQ(state(), "open");
    animator->setBool("open", false);
    frames(1, 0.1);
    EXPECT_EQ(state(), "idle");

    animator->setBool("hurt", true);
    frames(1, 0.1);
    EXPECT_EQ(state(), "hurt");
    frames(4, 0.1);
    // The frame that entered "hurt" adds no time to it, so four frames of 0.1 s in a one-second
    // clip give 0.4. Entering again in each frame would keep the time near 0.
    EXPECT_NEAR(animator->normalizedTime(), 0.4, 1e-9);  // held, not entered again each frame
    animator->setBool("hurt", false);
    frames(1, 0.1);
    EXPECT_EQ(state(), "idle");
}

TEST_F(Machine, AnExitTimeWaitsForTheClipToPlayThatFar) {
    struct Case {
        bool loop;
        double exitTime;
        int frames;
        const char* expected;
    };
    // With frames of 0.25 s, an exit time of 1 is reached on the fourth frame (0.75, then 1.0) and
    // one of 0.5 on the second. The looping cases show that the wrap at the end of a pass does not
    // hide the exit. Sums of 0.25 are exact in binary, so the boundary is hit without rounding.
    const Case cases[] = {
        {false, 1, 3, "intro"}, {false, 1, 4, "idle"},    {true, 1, 3, "intro"},
        {true, 1, 4, "idle"},   {false, 0.5, 1, "intro"}, {false, 0.5, 2, "idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << ", exit at " << c.exitTime << ", "
                                        << c.frames << " frames");
        GameObject* o = scene->create("door");
        animator = o->addComponent<Animator>();
        animator->addState("intro", AnimationClip(1, c.loop));
        animator->addState("idle", AnimationClip(1, true));
        animator->addTransition(
            {.from = "intro", .to = "idle", .hasExitTime = true, .exitTime = c.exitTime});
        frames(c.frames, 0.25);
        EXPECT_EQ(state(), c.expected);
        o->destroy();
    }
}

// Transitions with an unknown name return false and log an error each; playing an unknown state or
// setting an unknown trigger logs a warning. The closing frames show that the machine still runs
// and stays in idle.
TEST_F(Machine, TransitionsNamingUnknownStatesOrParametersAreRefused) {
    build({"idle", "open"});
    animator->addTrigger("go");
    LogCapture log;
    EXPECT_FALSE(animator->addTransition({.from = "idle", .to = "nowhere"}));
    EXPECT_FALSE(animator->addTransition({.from = "nowhere", .to = "open"}));
    EXPECT_FALSE(animator->addTransition({.to = "open", .when = {{"went"}}}));
    EXPECT_EQ(log.count(LogLevel::Error), 3);
    EXPECT_TRUE(log.contains(LogLevel::Error, "\"went\""));
    EXPECT_FALSE(animator->play("nowhere"));
    animator->setTrigger("open");  // a state, not a parameter
    EXPECT_EQ(log.count(LogLevel::Warning), 2);
    frames(2, 0.1);
    EXPECT_EQ(state(), "idle");
}

// Both animators play the same slide, so only updateMode tells them apart. Three frames of 0.25 s
// bring the real-time one to 0.75 of 10, x = 7.5. Once the scale is back at 1 the other moves by a
// single frame to 2.5: paused time is not made up.
TEST_F(Machine, ARealTimeAnimatorRunsWhileTheGameIsPaused) {
    Animator* game = animated("game", slide());
    Animator* real = animated("pauseButton", slide());
    real->updateMode = AnimatorUpdate::RealTime;
    engine.time().setTimeScale(0);
    frames(3, 0.25);
    EXPECT_EQ(game->gameObject().transform().localPosition, Vec2(0, 0));
    EXPECT_EQ(real->gameObject().transform().localPosition, Vec2(7.5f, 0));
    engine.time().setTimeScale(1);
    frames(1, 0.25);
    EXPECT_EQ(game->gameObject().transform().localPosition, Vec2(2.5f, 0));
}

// The animator's own object stays active and only its parent is switched off, so the animator must
// heed the whole chain above it. It resumes where it stopped: 0.25 s before the pause and 0.25 s
// after it put x at 5, not at 10.
TEST_F(Machine, AnAnimatorUnderAnInactiveObjectStandsStill) {
    Animator* animator = animated("hud", slide());
    GameObject* screen = scene->create("screen");
    engine.setParent(&animator->gameObject(), screen);
    frames(1, 0.25);
    screen->setActive(false);
    frames(2, 0.25);
    EXPECT_EQ(animator->gameObject().transform().localPosition, Vec2(2.5f, 0));
    EXPECT_DOUBLE_EQ(animator->normalizedTime(), 0.25);
    screen->setActive(true);
    frames(1, 0.25);
    EXPECT_EQ(animator->gameObject().transform().localPosition, Vec2(5, 0));
}

TEST_F(Machine, AnAnimatorIsDroppedWithItsObjectEvenInTheMiddleOfItsOwnClip) {
    // The two doomed probes write here and not in the fixture's journal, so a late hit from either
    // changes this count.
    std::vector<int> doomedHits;
    AnimationClip pop(1, true);
    pop.addEvent(0.5, &Probe::DestroySelf);
    pop.addEvent(0.75, &Probe::Hit, 1);  // comes too late
    animated("pop", std::move(pop), &doomedHits);

    GameObject* parent = scene->create("row");
    AnimationClip blink(0.2, true);
    blink.addEvent(0.1, &Probe::Hit, 2);
    Animator* child = animated("score", std::move(blink), &doomedHits);
    engine.setParent(&child->gameObject(), parent);

    // Added after the two doomed animators, so it also shows that dropping those leaves the rest
    // running. Its time counts whole passes instead of wrapping: 1.0 + 20 x 0.1 = 3.0.
    Animator* survivor = animated("survivor", slide(true));
    engine.frame(1.0);  // the pop destroys itself half way
    EXPECT_EQ(count(doomedHits, 1), 0);
    parent->destroy();
    // The count is taken after destroy() but before the next frame. The 0.2 s blink would hit
    // about ten times in the following two seconds, so an unchanged size means it stopped at once.
    const size_t before = doomedHits.size();
    frames(20, 0.1);  // freed at the end of the first frame: the sanitizer sees any later use
    EXPECT_EQ(doomedHits.size(), before);
    EXPECT_EQ(engine.find("pop"), nullptr);
    EXPECT_NEAR(survivor->normalizedTime(), 3.0, 1e-9);
}

TEST_F(Machine, DescribeReportsTheStateAndItsTime) {
    build({"idle"});
    // The last argument is the speed: two frames of 0.25 s at speed 2 give a time of 1.0. The clip
    // loops, yet the time is reported as 1.0 and not wrapped to 0.
    animator->addState("hurry", AnimationClip(1, true), 2);
    ASSERT_TRUE(animator->setDefaultState("hurry"));
    frames(2, 0.25);
    nlohmann::json out;
    animator->describe(out);
    EXPECT_EQ(out, (nlohmann::json{{"animator", {{"state", "hurry"}, {"time", 1.0}}}}));
}

}  // namespace
}  // namespace animtest
