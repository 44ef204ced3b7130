// Tests of the routine scheduler: waits in game and real time, nesting, stopping with the object.
#include <gtest/gtest.h>

#include <memory>

#include "recorder.h"

using namespace eng;

namespace {

// Drives routines through engine frames and watches how far each has come. The host offers one
// routine for each kind of wait, and these leave their marks in its event list or resume counter.
// The fixture puts a host into a fresh scene; a test starts routines on it, advances whole frames
// and compares the marks. Times are chosen around frames of 1/30 s, so a test can check the frame
// before a wait ends as well as the one that ends it.
struct Host : Component {
    std::vector<std::string> events;
    int resumes = 0;

    Routine waitGame(double s) {
        co_await waitSeconds(s);
        events.push_back("game");
    }
    Routine waitReal(double s) {
        co_await waitRealSeconds(s);
        events.push_back("real");
    }
    Routine forever() {
        for (;;) {
            // Counted before the wait, so the count includes the run made at the start itself.
            ++resumes;
            co_await waitFrame();
        }
    }
    Routine guarded(std::shared_ptr<int> token) {
        // As long as the routine lives, its parameter and this local both hold the token, which
        // lets a test see from the use count when they are released.
        auto held = token;  // a local that must be cleaned up when the routine stops
        for (;;) co_await waitFrame();
    }
    Routine child() {
        events.push_back("child begins");
        co_await waitSeconds(0.5);
        events.push_back("child ends");
    }
    Routine parent() {
        events.push_back("parent begins");
        // The child shares the parent's handle and host; the parent goes on only after the child's
        // last line.
        co_await child();
        events.push_back("parent resumes");
    }
    Routine waitsFor(RoutineHandle other) {
        co_await waitRoutine(other);
        events.push_back("other ended");
    }
    // Takes a pointer so that the test can change the flag while the routine waits. The flag must
    // outlive that wait.
    Routine waitsUntil(const bool* flag) {
        co_await waitUntil([flag] { return *flag; });
        events.push_back("condition");
    }
    Routine waitsAsync(Async op) {
        co_await waitAsync(op);
        events.push_back(op->ok ? "async ok" : "async failed");
    }
};

struct Routines : ::testing::Test {
    Engine engine;
    Host* host = nullptr;
    void SetUp() override {
        engine.registry().add(0, "one", nullptr);
        Scene* scene = engine.loadSceneNow(0);
        host = scene->create("host")->addComponent<Host>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
};

TEST_F(Routines, RunAtOnceUpToTheFirstWaitThenOncePerFrame) {
    host->StartCoroutine(host->forever());
    EXPECT_EQ(host->resumes, 1);
    frames(3);
    EXPECT_EQ(host->resumes, 4);
}

TEST_F(Routines, GameTimeWaitsStandStillAtScaleZeroWhileRealTimeWaitsRun) {
    host->StartCoroutine(host->waitGame(1.0));
    host->StartCoroutine(host->waitReal(1.0));
    engine.time().setTimeScale(0);
    // Two seconds as told to the engine. Real time here is the length passed to each frame before
    // scaling, not the clock on the wall.
    frames(60);
    EXPECT_EQ(host->events, (std::vector<std::string>{"real"}));
    engine.time().setTimeScale(1);
    // 29 frames make about 0.97 s, just short of the wait.
    frames(29);
    EXPECT_EQ(host->events.size(), 1u);
    frames(1);  // exactly one second of game time
    EXPECT_EQ(host->events, (std::vector<std::string>{"real", "game"}));
}

TEST_F(Routines, WaitsForSecondsAtHalfSpeed) {
    engine.time().setTimeScale(0.5);
    host->StartCoroutine(host->waitGame(1.0));
    // Each frame is worth 1/60 s of game time at half speed, so the wait of one second takes 60 of
    // them.
    frames(59);
    EXPECT_TRUE(host->events.empty());
    frames(1);
    EXPECT_EQ(host->events.size(), 1u);
}

TEST_F(Routines, StopWhenTheirObjectIsDestroyedOrDeactivatedButNotWhenDisabled) {
    struct Case {
        const char* what;
        std::function<void(Host*)> act;
        bool stops;
    };
    const Case cases[] = {
        {"destroyed", [](Host* h) { h->gameObject().destroy(); }, true},
        {"deactivated", [](Host* h) { h->gameObject().setActive(false); }, true},
        {"parent deactivated",
         [](Host* h) { h->gameObject().parent()->setActive(false); }, true},
        {"component disabled", [](Host* h) { h->setEnabled(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine for each case, since the one before may have destroyed or switched off
        // its host.
        Engine e;
        e.registry().add(0, "one", nullptr);
        Scene* scene = e.loadSceneNow(0);
        // The extra parent is there for the case that deactivates the object above the host.
        auto* h = scene->create("host", scene->create("parent"))->addComponent<Host>();
        auto token = std::make_shared<int>(0);
        RoutineHandle guarded = h->StartCoroutine(h->guarded(token));
        RoutineHandle counting = h->StartCoroutine(h->forever());
        e.frame(kFrame);
        c.act(h);
        // Checked with no frame in between: a routine has stopped by the time the call that stops
        // it returns.
        EXPECT_EQ(!guarded.running(), c.stops);
        EXPECT_EQ(token.use_count() == 1, c.stops);  // the routine's locals were cleaned up
        const int before = h->resumes;
        // Shows that the surviving routine is really resumed and does not merely count as running.
        if (!c.stops) {
            e.frame(kFrame);
            EXPECT_EQ(h->resumes, before + 1);
            EXPECT_TRUE(counting.running());
        }
    }
}

TEST_F(Routines, AStoppedRoutineStopsAndTheOthersGoOn) {
    RoutineHandle a = host->StartCoroutine(host->forever());
    host->StartCoroutine(host->forever());
    frames(1);
    host->StopCoroutine(a);
    EXPECT_FALSE(a.running());
    const int before = host->resumes;
    frames(1);
    // Two routines share the counter, so one frame now adds 1 where it would have added 2.
    EXPECT_EQ(host->resumes, before + 1);
    host->StopAllCoroutines();
    frames(1);
    EXPECT_EQ(host->resumes, before + 1);
}

TEST_F(Routines, WaitForAnotherRoutineToEnd) {
    RoutineHandle other = host->StartCoroutine(host->waitGame(0.5));
    host->StartCoroutine(host->waitsFor(other));
    // 14 frames make about 0.47 s; the 15th reaches the half second.
    frames(14);
    EXPECT_TRUE(host->events.empty());
    frames(1);  // the waiter, started later, sees the end in the same pass
    EXPECT_EQ(host->events, (std::vector<std::string>{"game", "other ended"}));
}

TEST_F(Routines, AwaitingANestedRoutineRunsItToItsEnd) {
    host->StartCoroutine(host->parent());
    // Starting the parent also runs the child up to its own first wait, all before StartCoroutine
    // returns.
    EXPECT_EQ(host->events, (std::vector<std::string>{"parent begins", "child begins"}));
    frames(14);
    EXPECT_EQ(host->events.size(), 2u);
    // The child's end and the parent's next line fall into the same frame; nesting costs no extra
    // one.
    frames(1);
    EXPECT_EQ(host->events, (std::vector<std::string>{"parent begins", "child begins",
                                                      "child ends", "parent resumes"}));
}

TEST_F(Routines, WaitUntilAConditionAndForAnAsyncOperation) {
    bool flag = false;
    Async op = makeAsync();
    host->StartCoroutine(host->waitsUntil(&flag));
    host->StartCoroutine(host->waitsAsync(op));
    frames(5);
    EXPECT_TRUE(host->events.empty());
    flag = true;
    // A failed operation ends the wait just as a successful one does, and the routine reads the
    // outcome from it.
    op->finish(false, "refused");
    frames(1);
    EXPECT_EQ(host->events, (std::vector<std::string>{"condition", "async failed"}));
}

TEST_F(Routines, AnInactiveObjectCannotStartARoutine) {
    // Set up before the start is tried, so that it catches the warning.
    LogCapture log;
    host->gameObject().setActive(false);
    RoutineHandle h = host->StartCoroutine(host->forever());
    EXPECT_FALSE(h.running());
    // Calling forever() only makes the routine; its body has not run even up to the first wait.
    EXPECT_EQ(host->resumes, 0);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "inactive"));
}

TEST_F(Routines, ARoutineThatDeactivatesItsOwnObjectEndsSafely) {
    struct SelfStopper : Component {
        int after = 0;
        Routine run() {
            co_await waitFrame();
            gameObject().setActive(false);
            ++after;  // still runs up to the next wait
            co_await waitFrame();
            ++after;
        }
    };
    auto* s = host->gameObject().addComponent<SelfStopper>();
    RoutineHandle h = s->StartCoroutine(s->run());
    frames(3);
    // Two more frames passed after the deactivation, and neither resumed the routine.
    EXPECT_EQ(s->after, 1);
    EXPECT_FALSE(h.running());
}

TEST_F(Routines, FramesComeFromARecycledPool) {
    // Brings the pool to the largest number of routines alive at once, 100, before the count is
    // read.
    for (int i = 0; i < 100; ++i) host->StartCoroutine(host->waitGame(0.1));
    // A wait of 0.1 s is over after about three frames, so five let all of them end and hand back
    // their memory.
    frames(5);
    const uint64_t before = RoutinePool::systemAllocations();
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 100; ++i) host->StartCoroutine(host->waitGame(0.1));
        frames(5);
    }
    // A thousand further routines, never more than 100 at a time, were served from memory the pool
    // already had.
    EXPECT_EQ(RoutinePool::systemAllocations(), before);
}

}  // namespace
