// Routines as coroutines: waits on frames, game and real time, conditions, routines, async work.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/async.h"
#include "engine/core/routine_pool.h"

namespace eng {

class Component;
class RoutineScheduler;

// Names one started routine; reads as not running once the routine has ended or was stopped.
struct RoutineHandle {
    RoutineScheduler* scheduler = nullptr;
    uint32_t index = 0;
    uint32_t generation = 0;
    bool running() const;
    explicit operator bool() const { return running(); }
};

// What a suspended routine waits for. Every wait lasts at least until the next frame.
struct Wait {
    enum class Kind { Frame, GameTime, RealTime, Until, Routine, Async };
    Kind kind = Kind::Frame;
    double until = 0;
    std::function<bool()> condition;
    RoutineHandle routine;
    Async async;
    int64_t frame = 0;  // the frame in which the routine suspended
};

class Routine {
public:
    struct promise_type {
        Wait wait;
        RoutineScheduler* scheduler = nullptr;
        Component* owner = nullptr;
        uint32_t slot = 0;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        static void* operator new(size_t size) { return RoutinePool::allocate(size); }
        static void operator delete(void* p, size_t size) { RoutinePool::release(p, size); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

    // `co_await child()` inside a routine starts the child on the same component and waits
    // for it to end.
    struct Awaiter {
        Handle child;
        RoutineHandle started;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && { return Awaiter{release(), {}}; }

private:
    Handle h_;
};

// The awaitables. Each records what the routine waits for; the scheduler resumes it when the
// wait is over.
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

WaitAwaiter waitSeconds(double seconds);      // game time: stands still while paused
WaitAwaiter waitRealSeconds(double seconds);  // real time: runs while paused
WaitAwaiter waitFrame();
WaitAwaiter waitUntil(std::function<bool()> condition);
WaitAwaiter waitRoutine(RoutineHandle routine);
WaitAwaiter waitAsync(Async operation);

// Runs the routines of one engine, in the order they were started.
class RoutineScheduler {
public:
    struct Clock {
        double gameTime = 0, realTime = 0;
        int64_t frame = 0;
    };

    explicit RoutineScheduler(const Clock* clock) : clock_(clock) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle start(Routine::Handle h, Component* owner);
    void stop(RoutineHandle h);
    void stopAllOf(const Component* owner);
    bool running(RoutineHandle h) const;
    // `parent` resumes in the same pass in which `child` ends.
    void chain(RoutineHandle child, uint32_t parentSlot);
    // Resumes every routine whose wait is over.
    void resume();
    size_t count() const { return active_.size(); }
    const Clock& clock() const { return *clock_; }

private:
    struct Slot {
        Routine::Handle handle;
        Component* owner = nullptr;
        uint32_t generation = 1;
        uint32_t nextFree = 0;
        bool live = false;
        bool runningNow = false;
        bool stopRequested = false;
        uint32_t waiter = 0;  // the slot of a routine that awaits this one directly
        uint32_t waiterGeneration = 0;
    };
    bool ready(const Wait& w) const;
    void run(uint32_t index);
    void finish(uint32_t index);
    void compact();

    const Clock* clock_;
    std::vector<Slot> slots_{Slot{}};
    uint32_t freeHead_ = 0;
    std::vector<uint32_t> active_;
    bool dirty_ = false;
};

}  // namespace eng
