// The input axes of keyboard, pad and the controller types, by name.
#include "content/input/axes.h"

namespace content {

using eng::AxisBinding;
using eng::Key;
using eng::PadAxis;
using eng::PadButton;

namespace {

// Left/right on the arrows, A/D, the d-pad and the left stick.
std::vector<AxisBinding> horizontal(const std::string& name) {
    return {{.name = name, .negativeKeys = {Key::Left, Key::A}, .positiveKeys = {Key::Right, Key::D},
             .negativeButtons = {PadButton::DpadLeft}, .positiveButtons = {PadButton::DpadRight}},
            {.name = name, .stick = PadAxis::LeftX}};
}

// Up is positive; the stick reports y downwards, so it is inverted.
std::vector<AxisBinding> vertical(const std::string& name) {
    return {{.name = name, .negativeKeys = {Key::Down, Key::S}, .positiveKeys = {Key::Up, Key::W},
             .negativeButtons = {PadButton::DpadDown}, .positiveButtons = {PadButton::DpadUp}},
            {.name = name, .stick = PadAxis::LeftY, .invert = true}};
}

AxisBinding press(const std::string& name, std::vector<Key> keys, std::vector<PadButton> buttons) {
    return {.name = name, .positiveKeys = std::move(keys), .positiveButtons = std::move(buttons)};
}

}  // namespace

eng::AxisTable axisTable() {
    eng::AxisTable table;
    for (const std::string prefix : {"", "Switch ", "PS4 "}) {
        for (auto& b : horizontal(prefix + "Horizontal")) table.add(std::move(b));
        for (auto& b : vertical(prefix + "Vertical")) table.add(std::move(b));
        table.add(press(prefix + "Submit", {Key::Return, Key::Space}, {PadButton::A}));
        table.add(press(prefix + "Cancel", {Key::Escape}, {PadButton::B}));
    }
    // the pad's lane buttons: the shoulders, and the d-pad for those who prefer it
    table.add(press("PS4 L1", {}, {PadButton::LeftShoulder, PadButton::DpadLeft}));
    table.add(press("PS4 R1", {}, {PadButton::RightShoulder, PadButton::DpadRight}));
    return table;
}

}  // namespace content
