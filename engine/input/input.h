// The input system: keyboard, controller and pointer with per-frame edges, and named axes.
#pragma once

#include <array>
#include <bitset>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/input/axis_table.h"

namespace eng {

// The state of the keyboard, one game controller and the pointer, and the named axes over
// them. The window backend and the script driver feed events in between frames; components
// read the state through `Input::of(engine())`.
//
// Presses and releases that arrived since the previous frame become this frame's edges when
// the frame begins, so every component sees the same edges for exactly one frame, and a key
// pressed and released between two frames still reads as pressed that frame.
//
// Pointer positions are in reference canvas pixels: 1080 x 1920, y down from the top-left.
class Input final : public System {
  public:
    static constexpr int kMouse = -1;  // the finger id of the mouse
    // An axis past this magnitude holds its button ("Submit" pressed, a stick pushed).
    static constexpr float kButtonThreshold = 0.5f;

    explicit Input(Engine& engine, AxisTable axes = {});
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    static Input* of(Engine& engine) { return engine.system<Input>(); }

    void setAxes(AxisTable axes);
    const AxisTable& axes() const { return axes_; }

    // ---- events in -----------------------------------------------------------------------
    void keyDown(Key key);
    void keyUp(Key key);
    // By name; false for a name the game does not read.
    bool keyDown(std::string_view name);
    bool keyUp(std::string_view name);
    void controllerButton(PadButton button, bool down);
    void controllerAxis(PadAxis axis, float value);  // -1..1 (SDL's value / 32767)
    bool controllerButton(std::string_view name, bool down);
    bool controllerAxis(std::string_view name, float value);
    // A touch counts as the pointer: the first finger down owns it until it lifts, and other
    // fingers are ignored meanwhile.
    void pointerDown(Vec2 position, int finger = kMouse);
    void pointerUp(Vec2 position, int finger = kMouse);
    void pointerMove(Vec2 position, int finger = kMouse);
    // Typed text (UTF-8), for the focused input field.
    void textEntered(std::string_view text);
    // The script driver's `axis NAME VALUE`: one more source of the axis, which keeps its
    // value until set again (0 lets the other sources through again).
    void setAxisOverride(std::string_view name, float value);

    // ---- state out -----------------------------------------------------------------------
    bool getKey(Key key) const { return keys_.held[size_t(key)]; }
    bool getKeyDown(Key key) const { return keys_.down[size_t(key)]; }
    bool getKeyUp(Key key) const { return keys_.up[size_t(key)]; }
    // -1..1; 0 and one warning per name for an axis nobody defined.
    float getAxis(std::string_view name) const;
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;
    Vec2 pointerPosition() const { return pointer_; }
    bool getPointer() const { return pointerEdges_.held[0]; }
    bool getPointerDown() const { return pointerEdges_.down[0]; }
    bool getPointerUp() const { return pointerEdges_.up[0]; }
    const std::string& textThisFrame() const { return text_; }

    void beginFrame() override;

  private:
    // Held state, and the edges of this frame and of the coming one.
    template <size_t N>
    struct Edges {
        std::bitset<N> held, down, up, nextDown, nextUp;
        void set(size_t i, bool on);
        void latch();
    };
    struct ButtonState {
        bool held = false, down = false, up = false;
    };

    bool known(std::string_view name) const;
    float bindingValue(const AxisBinding& b) const;
    bool tappedThisFrame(const AxisBinding& b) const;
    const ButtonState* button(std::string_view name) const;

    Engine& engine_;
    AxisTable axes_;
    Edges<kKeyCount> keys_;
    Edges<kPadButtonCount> pad_;
    Edges<1> pointerEdges_;
    std::array<float, kPadAxisCount> sticks_{};
    std::map<std::string, float, std::less<>> overrides_;
    std::map<std::string, ButtonState, std::less<>> buttons_;  // every known axis name
    mutable std::set<std::string, std::less<>> warned_;
    Vec2 pointer_;
    int pointerFinger_ = kMouse;
    std::string text_, nextText_;
};

}  // namespace eng
