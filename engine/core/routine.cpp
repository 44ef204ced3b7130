// The routine scheduler: starting, chaining, stopping and resuming routines as waits end.
#include "engine/core/routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"

namespace eng {

namespace {
constexpr double kTimeEpsilon = 1e-9;  // frames of 1/30 s must add up to whole seconds
}

// A default handle has no scheduler and reads as not running.
bool RoutineHandle::running() const { return scheduler && scheduler->running(*this); }

// Runs while the exception is being handled, so the bare throw can recover its type. Nothing is
// passed on: the routine counts as ended, and a parent waiting for it carries on.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::error("routine ended by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        // The source must let go of the frame, or both objects would destroy it.
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

// Runs the child at once, up to its first wait. Returning false resumes the parent without
// suspending it, so a child that never waits costs no frame.
bool Routine::Awaiter::await_suspend(Handle parent) {
    auto& p = parent.promise();
    started = p.scheduler->start(child, p.owner);
    // The scheduler owns the child's frame from here on and destroys it when the child finishes.
    child = {};
    if (!started.running()) return false;  // the child ended at once: carry on
    p.wait = Wait{};
    p.wait.kind = Wait::Kind::Routine;
    p.wait.routine = started;
    p.wait.frame = p.scheduler->clock().frame;
    // The link lets run() continue the parent in the same frame in which the child ends.
    p.scheduler->chain(started, p.slot);
    return true;
}

// Durations become deadlines here, when the routine suspends, not when the wait is made: waiting 2
// seconds at game time 5 sets `until` to 7.
void WaitAwaiter::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wait = std::move(wait);
    const auto& clock = p.scheduler->clock();
    p.wait.frame = clock.frame;
    if (p.wait.kind == Wait::Kind::GameTime) p.wait.until += clock.gameTime;
    if (p.wait.kind == Wait::Kind::RealTime) p.wait.until += clock.realTime;
}

static WaitAwaiter makeWait(Wait::Kind kind) {
    WaitAwaiter a;
    a.wait.kind = kind;
    return a;
}

WaitAwaiter waitSeconds(double seconds) {
    auto a = makeWait(Wait::Kind::GameTime);
    a.wait.until = seconds;
    return a;
}

WaitAwaiter waitRealSeconds(double seconds) {
    auto a = makeWait(Wait::Kind::RealTime);
    a.wait.until = seconds;
    return a;
}

WaitAwaiter waitFrame() { return makeWait(Wait::Kind::Frame); }

// The condition is first asked on a later frame, even if it already holds. An empty one counts as
// true.
WaitAwaiter waitUntil(std::function<bool()> condition) {
    auto a = makeWait(Wait::Kind::Until);
    a.wait.condition = std::move(condition);
    return a;
}

// Unlike awaiting a Routine directly, this sets no chain to the other routine; the wait is noticed
// only when resume() polls it.
WaitAwaiter waitRoutine(RoutineHandle routine) {
    auto a = makeWait(Wait::Kind::Routine);
    a.wait.routine = routine;
    return a;
}

// A null operation counts as done.
WaitAwaiter waitAsync(Async operation) {
    auto a = makeWait(Wait::Kind::Async);
    a.wait.async = std::move(operation);
    return a;
}

RoutineScheduler::~RoutineScheduler() {
    for (uint32_t i : active_)
        if (slots_[i].live) slots_[i].handle.destroy();
}

// Runs the routine up to its first wait before returning, so the handle may already read as ended.
RoutineHandle RoutineScheduler::start(Routine::Handle h, Component* owner) {
    if (!h) return {};
    uint32_t index = freeHead_;
    if (index != 0) {
        freeHead_ = slots_[index].nextFree;
    } else {
        index = uint32_t(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.handle = h;
    s.owner = owner;
    s.live = true;
    s.stopRequested = false;
    h.promise().scheduler = this;
    h.promise().owner = owner;
    h.promise().slot = index;
    // A reused slot may still name the waiter of its former routine.
    s.waiter = 0;
    // Built before run(), which may finish the routine and change the slot's generation.
    const RoutineHandle handle{this, index, s.generation};
    active_.push_back(index);
    run(index);
    return handle;
}

// The generation tells this routine from a later one in the same slot. A routine asked to stop
// counts as ended even while its code is still running.
bool RoutineScheduler::running(RoutineHandle h) const {
    return h.scheduler == this && h.index > 0 && h.index < slots_.size() &&
           slots_[h.index].live && slots_[h.index].generation == h.generation &&
           !slots_[h.index].stopRequested;
}

void RoutineScheduler::chain(RoutineHandle child, uint32_t parentSlot) {
    if (!running(child)) return;
    slots_[child.index].waiter = parentSlot;
    // If the parent ends and its slot is reused, the differing generation keeps run() from waking
    // a stranger.
    slots_[child.index].waiterGeneration = slots_[parentSlot].generation;
}

void RoutineScheduler::stop(RoutineHandle h) {
    if (!running(h)) return;
    Slot& s = slots_[h.index];
    // A routine cannot be torn down while it is running; it ends when it next suspends.
    if (s.runningNow)
        s.stopRequested = true;
    else
        finish(h.index);
}

void RoutineScheduler::stopAllOf(const Component* owner) {
    // Stopping leaves the active list as it is until compact(), so no entry is skipped.
    for (size_t i = 0; i < active_.size(); ++i) {
        const uint32_t index = active_[i];
        if (slots_[index].live && slots_[index].owner == owner)
            stop({this, index, slots_[index].generation});
    }
}

bool RoutineScheduler::ready(const Wait& w) const {
    // No wait ends in the frame it began: one begun in frame 10 is ready in frame 11 at the
    // earliest, even for zero seconds.
    if (clock_->frame <= w.frame) return false;
    switch (w.kind) {
        case Wait::Kind::Frame: return true;
        case Wait::Kind::GameTime: return clock_->gameTime + kTimeEpsilon >= w.until;
        case Wait::Kind::RealTime: return clock_->realTime + kTimeEpsilon >= w.until;
        case Wait::Kind::Until: return !w.condition || w.condition();
        case Wait::Kind::Routine: return !w.routine.running();
        case Wait::Kind::Async: return !w.async || w.async->done;
    }
    return true;
}

void RoutineScheduler::run(uint32_t index) {
    slots_[index].runningNow = true;
    Routine::Handle h = slots_[index].handle;
    h.resume();
    Slot& s = slots_[index];  // the slot table may have grown while the routine ran
    s.runningNow = false;
    if (!h.done() && !s.stopRequested) return;
    const bool ended = h.done();
    // Copied out because finish() runs destructors, which may start routines and so move the slot
    // table.
    const uint32_t waiter = s.waiter, waiterGeneration = s.waiterGeneration;
    finish(index);
    // A stopped child does not wake its parent here; the parent finds it no longer running when
    // resume() next polls.
    if (!ended || waiter == 0) return;
    const Slot& w = slots_[waiter];
    // The parent may have been stopped, replaced or be running already. Otherwise it continues
    // now, without waiting for its turn in resume().
    if (w.live && w.generation == waiterGeneration && !w.runningNow &&
        ready(w.handle.promise().wait))
        run(waiter);
}

// The slot is cleared and its generation raised before the frame is destroyed, so code run by that
// destruction already sees the routine as ended. Generation 0 is skipped on wrap-around.
void RoutineScheduler::finish(uint32_t index) {
    Slot& s = slots_[index];
    Routine::Handle h = s.handle;
    s.live = false;
    s.handle = {};
    s.owner = nullptr;
    if (++s.generation == 0) s.generation = 1;
    // The slot is reused only after compact() has taken it off the active list.
    dirty_ = true;
    h.destroy();  // may run destructors of the routine's locals
}

void RoutineScheduler::resume() {
    // Routines started during this pass wait for the next one: they already ran once.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t index = active_[i];
        const Slot& s = slots_[index];
        // A routine that ended earlier in this pass is still listed but no longer has a handle to
        // resume.
        if (!s.live || s.runningNow) continue;
        if (ready(s.handle.promise().wait)) run(index);
    }
    compact();
}

// Drops ended routines from the active list and puts their slots on the free list in the same
// sweep. The survivors keep their order, so routines go on being resumed in the order they
// started.
void RoutineScheduler::compact() {
    if (!dirty_) return;
    auto dead = [&](uint32_t i) {
        if (slots_[i].live) return false;
        slots_[i].nextFree = freeHead_;
        freeHead_ = i;
        return true;
    };
    active_.erase(std::remove_if(active_.begin(), active_.end(), dead), active_.end());
    dirty_ = false;
}

}  // namespace eng
