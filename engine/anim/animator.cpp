// Animators: declarations checked, clips advanced, cues fired, transitions taken in order.
#include "engine/anim/animator.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace eng {

namespace {
// Accumulated frame times drift by far less than this; a frame that lands on a cue within it
// has reached the cue.
constexpr double kTimeEpsilon = 1e-9;

// Plays clips on a game object as a small state machine. Parameters and states are declared first,
// then transitions, which are stored as indexes into them. On each update advance moves the
// current clip on, firing the cues it passes and writing the pose, and then takes at most one
// transition. Since a cue's handler may itself switch state, entries_ counts every state entry,
// and playback stops as soon as the count has changed. Events can also be fired by name, outside
// playback.
std::string inQuotes(std::string_view s) {
    // Appended, not "literal" + std::string: GCC 12 at -O3 warns falsely about the latter.
    std::string out(1, '"');
    out += s;
    out += '"';
    return out;
}
}  // namespace

void Animator::addBool(std::string name, bool initial) {
    parameters_.push_back({std::move(name), false, initial});
}

void Animator::addTrigger(std::string name) {
    // Triggers share the list with bools, told apart by the flag, and start unset.
    parameters_.push_back({std::move(name), true, false});
}

void Animator::addState(std::string name, AnimationClip clip, double speed) {
    // States are only ever appended, so the indexes kept in rules, current_ and default_ stay
    // right. If a name is used twice, lookups find the first.
    states_.push_back({std::move(name), std::move(clip), speed});
}

bool Animator::setDefaultState(std::string_view name) {
    const int s = stateIndex(name);
    if (s >= 0) default_ = s;
    return s >= 0;
}

bool Animator::addTransition(const Transition& t) {
    const std::string where =
        "animator on " + inQuotes(gameObject().path()) + ": transition to " + inQuotes(t.to);
    // An empty source name becomes -1, meaning any state. Names are resolved here once, so states
    // and parameters must already be declared.
    Rule rule{
        t.from.empty() ? -1 : stateIndex(t.from), stateIndex(t.to), {}, t.hasExitTime, t.exitTime};
    if (rule.to < 0 || (!t.from.empty() && rule.from < 0)) {
        Log::error(where + " names an unknown state");
        return false;
    }
    for (const Condition& c : t.when) {
        auto p = std::find_if(parameters_.begin(), parameters_.end(),
                              [&](const Parameter& q) { return q.name == c.parameter; });
        if (p == parameters_.end()) {
            Log::error(where + " waits for an unknown parameter " + inQuotes(c.parameter));
            return false;
        }
        rule.when.emplace_back(int(p - parameters_.begin()), c.value);
    }
    rules_.push_back(std::move(rule));
    return true;
}

int Animator::stateIndex(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return int(i);
    return -1;
}

Animator::Parameter* Animator::parameter(std::string_view name, bool trigger) {
    // Name and kind must both match: setBool on a trigger changes nothing and logs a warning.
    for (Parameter& p : parameters_)
        if (p.name == name && p.trigger == trigger) return &p;
    Log::warning("animator on " + inQuotes(gameObject().path()) + ": no " +
                 (trigger ? "trigger " : "bool ") + inQuotes(name));
    return nullptr;
}

void Animator::setBool(std::string_view name, bool value) {
    if (Parameter* p = parameter(name, false)) p->value = value;
}

bool Animator::getBool(std::string_view name) const {
    // Unlike the setters, this accepts a trigger too and gives false for an unknown name without a
    // warning.
    for (const Parameter& p : parameters_)
        if (p.name == name) return p.value;
    return false;
}

void Animator::setTrigger(std::string_view name) {
    // Stays set until a transition uses it or resetTrigger clears it, so it can be set before any
    // rule is ready for it.
    if (Parameter* p = parameter(name, true)) p->value = true;
}

void Animator::resetTrigger(std::string_view name) {
    if (Parameter* p = parameter(name, true)) p->value = false;
}

bool Animator::play(std::string_view state) {
    const int s = stateIndex(state);
    if (s < 0) {
        Log::warning("animator on " + inQuotes(gameObject().path()) + ": no state " +
                     inQuotes(state));
        return false;
    }
    // Playing the state that is already current restarts it from 0.
    enter(s);
    return true;
}

std::string_view Animator::currentState() const {
    return current_ >= 0 ? std::string_view(states_[current_].name) : std::string_view();
}

double Animator::normalizedTime() const {
    if (current_ < 0) return 0;
    const double length = states_[current_].clip.length();
    // elapsed_ keeps counting through loops and past the end, so the result can exceed 1: 4 s into
    // a looping 1.6 s clip gives 2.5. A clip of zero length counts as finished, which also avoids
    // dividing by zero.
    return length > 0 ? elapsed_ / length : 1;
}

const AnimationEvent* Animator::findEvent(std::string_view name) const {
    // Searches every state in the order added, not just the current one.
    for (const State& s : states_)
        if (const AnimationEvent* e = s.clip.findEvent(name)) return e;
    return nullptr;
}

void Animator::awake() {
    if (AnimationSystem* system = AnimationSystem::of(engine())) system->add(this);
}

void Animator::start() {
    // Leaves a state alone that play() entered earlier, and does nothing when no states were
    // declared.
    if (current_ < 0 && size_t(default_) < states_.size()) enter(default_);
}

void Animator::enter(int state) {
    current_ = state;
    time_ = elapsed_ = 0;
    settled_ = false;
    // Starting from -1 lets cues at time 0 fire, since a cue must lie after the start. If one of
    // them switches state, the inner call has already set up the new state, so this one must not
    // write the old pose over it.
    if (!runCues(-1, 0, ++entries_)) return;
    states_[state].clip.sample(gameObject(), 0);
}

void Animator::advance(double dt) {
    if (current_ < 0) return;
    // A negative step becomes 0, so clips never run backwards. Transitions are skipped when a cue
    // interrupted the playback and are otherwise checked even on a zero step.
    if (playFor(std::max(0.0, dt * states_[current_].speed))) takeTransition();
}

// Moves the clip on by `step` seconds; false when a cue switched the state or deactivated the
// animator on the way.
bool Animator::playFor(double step) {
    const double length = states_[current_].clip.length();
    const bool loops = states_[current_].clip.loop() && length > 0;
    const uint64_t entry = entries_;
    double from = time_, to = time_ + step;
    elapsed_ += step;
    // Each pass of a looping clip plays its cues up to the end; the next pass starts at 0,
    // where its cues at 0 happen again.
    while (loops && to + kTimeEpsilon >= length) {
        // From 1.5 s in a 1.6 s loop, a step of 0.3 aims at 1.8: the cues after 1.5 up to 1.6 fire
        // here, then the call below the loop fires those from 0 to 0.2.
        if (!runCues(from, length, entry)) return false;
        to -= length;
        from = -1;
    }
    // Holds a clip that does not loop at its end. It also lifts to 0 the tiny negative value left
    // when a loop wraps just short of its length.
    to = std::clamp(to, 0.0, length);
    if (!runCues(from, to, entry)) return false;
    time_ = to;
    // The end pose of a clip that does not loop is written once and then left alone, so other code
    // can move the object afterwards. A step of 0 writes no pose.
    if (!settled_ && step > 0) {
        states_[current_].clip.sample(gameObject(), time_);
        settled_ = !loops && time_ >= length;
    }
    return true;
}

// Plays the cues after `from` up to and including `to`, stopping when one of them switched the
// state or deactivated the animator.
bool Animator::runCues(double from, double to, uint64_t entry) {
    for (size_t i = 0; i < states_[current_].clip.cues().size(); ++i) {
        const AnimationCue& cue = states_[current_].clip.cues()[i];
        // The start is excluded and the end included, so a cue on a frame boundary fires once: a
        // frame ending at 0.8 fires a cue at 0.8, and the next one, starting there, skips it.
        if (cue.time <= from + kTimeEpsilon) continue;
        // Stopping here relies on the cues being in time order.
        if (cue.time > to + kTimeEpsilon) break;
        if (auto* key = std::get_if<ActiveKey>(&cue.what)) {
            if (GameObject* o = AnimationClip::target(gameObject(), key->path))
                o->setActive(key->active);
        } else {
            fire(std::get<AnimationEvent>(cue.what));
        }
        // Comparing entry counts instead of state indexes also catches a handler that restarted
        // the same state.
        if (entries_ != entry || !isActiveAndEnabled()) return false;
    }
    return true;
}

void Animator::fire(const AnimationEvent& event) {
    if (!event.call(gameObject(), event.argument))
        Log::warning("animation event " + inQuotes(event.name) + " on " +
                     inQuotes(gameObject().path()) + ": no " + event.handlerClass +
                     " component there");
}

bool Animator::ready(const Rule& rule) const {
    // A rule from any state is ignored while its target is current; otherwise a bool that stays
    // true would restart that state on every update.
    if (rule.from >= 0 ? rule.from != current_ : rule.to == current_) return false;
    // The exit time is in clip lengths: 0.75 of a 1.6 s clip is 1.2 s. For a looping clip, values
    // above 1 wait for further passes.
    if (rule.hasExitTime && normalizedTime() + kTimeEpsilon < rule.exitTime) return false;
    for (auto [p, value] : rule.when) {
        const Parameter& param = parameters_[p];
        // A trigger only has to be set; the value given in the condition counts for bools alone.
        if (param.trigger ? !param.value : param.value != value) return false;
    }
    return true;
}

void Animator::takeTransition() {
    // Rules from any state are tried before those of the current state, and within each group the
    // first one added wins.
    for (const bool fromAny : {true, false})
        for (const Rule& rule : rules_) {
            if ((rule.from < 0) != fromAny || !ready(rule)) continue;
            // Cleared before entering, because cues at 0 in the new state fire during enter and
            // may set the trigger again. Triggers of rules not taken stay set.
            for (auto [p, value] : rule.when)
                if (parameters_[p].trigger) parameters_[p].value = false;  // used up
            enter(rule.to);
            return;
        }
}

void Animator::describe(nlohmann::json& out) const {
    out["animator"] = {{"state", std::string(currentState())}, {"time", normalizedTime()}};
}

std::string fireAnimationEvent(GameObject& target, std::string_view eventName,
                               std::optional<int> arg) {
    Animator* animator = nullptr;
    // Takes the nearest animator, starting at the target itself and climbing through its parents.
    // The handler is then looked up on that animator's object, not on the target.
    for (GameObject* o = &target; o && !animator; o = o->parent())
        animator = o->getComponent<Animator>();
    if (!animator) return "no animator on " + target.path();
    GameObject& owner = animator->gameObject();
    const std::string name(eventName);
    const AnimationEvent* event = animator->findEvent(eventName);
    if (!event) return "no event " + name + " on " + owner.path() + "'s animator";
    if (arg && !event->takesInt) return "event " + name + " takes no argument";
    // Without an argument the event's own, as when it fires in its clip.
    if (!event->call(owner, arg.value_or(event->argument)))
        return "event " + name + ": no " + event->handlerClass + " on " + owner.path();
    // An empty string means success; the other returns describe what was missing or refused.
    return {};
}

}  // namespace eng
