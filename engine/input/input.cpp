// Input events latched into per-frame edges, and axes read from their strongest source.
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

namespace {

// The larger magnitude of the two; the first on a tie.
float stronger(float a, float b) {
    return std::fabs(b) > std::fabs(a) ? b : a;
}

template <class Bits, class T>
bool anySet(const Bits& bits, const std::vector<T>& list) {
    return std::any_of(list.begin(), list.end(), [&](T t) { return bits[size_t(t)]; });
}

// Several held keys on one side still count as 1, and holding both sides cancels to 0. An empty
// list counts as not held.
template <class Bits, class T>
float pairValue(const Bits& held, const std::vector<T>& negative, const std::vector<T>& positive) {
    return float(anySet(held, positive)) - float(anySet(held, negative));
}

float pastDeadZone(float v, float deadZone) {
    const float m = std::fabs(v);
    if (m <= deadZone) return 0;
    // Rescaling starts the output at 0 on the edge of the dead zone instead of jumping: with a
    // dead zone of 0.19, -0.595 gives 0.405 / 0.81 = 0.5, and copysign makes it -0.5. A dead zone
    // of 1 never divides by zero, because magnitudes up to 1 have already returned.
    return std::copysign(std::min(1.f, (m - deadZone) / (1 - deadZone)), v);
}

}  // namespace

template <size_t N>
void Input::Edges<N>::set(size_t i, bool on) {
    // A repeated event for a state already held, such as keyboard auto-repeat, makes no new edge.
    if (held[i] == on) return;
    held[i] = on;
    (on ? nextDown : nextUp)[i] = true;
}

template <size_t N>
void Input::Edges<N>::latch() {
    // Pending edges replace the current ones and are then cleared, so an edge lasts one frame. The
    // held bits are left alone because set() updates them as events arrive.
    down = nextDown;
    up = nextUp;
    nextDown.reset();
    nextUp.reset();
}

Input::Input(Engine& engine, AxisTable axes) : engine_(engine) {
    setAxes(std::move(axes));
    engine.addSystem(this);
}

Input::~Input() {
    // The constructor registered this object with the engine, so the engine must outlive it.
    engine_.removeSystem(this);
}

void Input::setAxes(AxisTable axes) {
    axes_ = std::move(axes);
    // Indexing creates a released state for a new name and keeps the state of one already there,
    // so a held button sees no fresh press when its axis is rebound.
    for (const auto& [name, bindings] : axes_.all()) buttons_[name];
}

void Input::keyDown(Key key) {
    if (key != Key::Unknown) keys_.set(size_t(key), true);
}

void Input::keyUp(Key key) {
    if (key != Key::Unknown) keys_.set(size_t(key), false);
}

bool Input::keyDown(std::string_view name) {
    const Key key = keyFromName(name);
    keyDown(key);
    return key != Key::Unknown;
}

bool Input::keyUp(std::string_view name) {
    const Key key = keyFromName(name);
    keyUp(key);
    return key != Key::Unknown;
}

void Input::controllerButton(PadButton button, bool down) {
    pad_.set(size_t(button), down);
}

void Input::controllerAxis(PadAxis axis, float value) {
    sticks_[size_t(axis)] = std::clamp(value, -1.f, 1.f);
}

bool Input::controllerButton(std::string_view name, bool down) {
    auto button = padButtonFromName(name);
    if (button) controllerButton(*button, down);
    return bool(button);
}

bool Input::controllerAxis(std::string_view name, float value) {
    auto axis = padAxisFromName(name);
    if (axis) controllerAxis(*axis, value);
    return bool(axis);
}

void Input::pointerDown(Vec2 position, int finger) {
    // The owning finger may press again: that moves the pointer but makes no second edge.
    if (pointerEdges_.held[0] && finger != pointerFinger_) return;
    pointerFinger_ = finger;
    pointer_ = position;
    pointerEdges_.set(0, true);
}

void Input::pointerUp(Vec2 position, int finger) {
    if (!pointerEdges_.held[0] || finger != pointerFinger_) return;
    pointer_ = position;
    pointerEdges_.set(0, false);
}

void Input::pointerMove(Vec2 position, int finger) {
    // While nothing is pressed, a move from any finger is accepted, so a hovering mouse still
    // moves the pointer.
    if (pointerEdges_.held[0] && finger != pointerFinger_) return;
    pointer_ = position;
}

void Input::textEntered(std::string_view text) {
    nextText_ += text;
}

void Input::setAxisOverride(std::string_view name, float value) {
    overrides_.insert_or_assign(std::string(name), std::clamp(value, -1.f, 1.f));
    // An overridden name may have no bindings; this entry is what makes beginFrame work out a
    // button for it.
    buttons_.try_emplace(std::string(name));
}

void Input::beginFrame() {
    // The latches must run before the button loop, since tappedThisFrame reads the down edges they
    // fill.
    keys_.latch();
    pad_.latch();
    pointerEdges_.latch();
    text_.swap(nextText_);
    nextText_.clear();
    for (auto& [name, state] : buttons_) {
        // The magnitude counts, so an axis pushed to -1 holds its button just as 1 does. A key
        // tapped between frames is already released and reads 0 here; the tap check below holds
        // the button for this one frame, and its up edge follows in the next.
        bool held = std::fabs(getAxis(name)) >= kButtonThreshold;
        if (const auto* bindings = axes_.find(name))
            for (const AxisBinding& b : *bindings) held = held || tappedThisFrame(b);
        // Both edges compare with the previous frame's held value, so held must be overwritten
        // last.
        state.down = held && !state.held;
        state.up = !held && state.held;
        state.held = held;
    }
}

bool Input::known(std::string_view name) const {
    if (axes_.find(name) || overrides_.find(name) != overrides_.end()) return true;
    // The insertion succeeds only the first time a name is seen, which limits the warning to one
    // per name.
    if (warned_.insert(std::string(name)).second)
        Log::warning("Input: no axis named \"" + std::string(name) + "\"");
    return false;
}

float Input::bindingValue(const AxisBinding& b) const {
    float v = stronger(pairValue(keys_.held, b.negativeKeys, b.positiveKeys),
                       pairValue(pad_.held, b.negativeButtons, b.positiveButtons));
    if (b.stick) v = stronger(v, pastDeadZone(sticks_[size_t(*b.stick)], b.deadZone));
    return b.invert ? -v : v;
}

bool Input::tappedThisFrame(const AxisBinding& b) const {
    return anySet(keys_.down, b.negativeKeys) || anySet(keys_.down, b.positiveKeys) ||
           anySet(pad_.down, b.negativeButtons) || anySet(pad_.down, b.positiveButtons);
}

float Input::getAxis(std::string_view name) const {
    if (!known(name)) return 0;
    float v = 0;
    if (const auto* bindings = axes_.find(name))
        for (const AxisBinding& b : *bindings) v = stronger(v, bindingValue(b));
    // The override competes by magnitude: 0.3 loses to a held key's 1, and 0 never wins because a
    // tie keeps the earlier value.
    if (auto it = overrides_.find(name); it != overrides_.end()) v = stronger(v, it->second);
    return v;
}

const Input::ButtonState* Input::button(std::string_view name) const {
    if (!known(name)) return nullptr;
    auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : &it->second;
}

bool Input::getButton(std::string_view name) const {
    const ButtonState* b = button(name);
    return b && b->held;
}

bool Input::getButtonDown(std::string_view name) const {
    const ButtonState* b = button(name);
    return b && b->down;
}

bool Input::getButtonUp(std::string_view name) const {
    const ButtonState* b = button(name);
    return b && b->up;
}

}  // namespace eng
