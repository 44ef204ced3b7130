// The look of an on/off switch: knob, track, captions and the greyed-out state.
#include "game/core/toggle_button.h"

#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/core/toggle_option.h"

namespace game {

// Separates what the switch remembers (isOn, disabled) from what it draws: the on, off and greyed
// looks all end in place(), which skips parts that are unset. The knob's rectangle and the
// background image are looked up here before the first drawing, since place() needs both.
void ToggleButton::start() {
    if (knob) handlPos = &knob->layout();
    if (toggleBg) Bg = toggleBg->getComponent<eng::Image>();
    if (ToggleOption* option = gameObject().getComponent<ToggleOption>()) option->InitToggle();
    if (disabled) showDisabledLook();
}

void ToggleButton::turnOn() {
    isOn = true;
    showLook(true);
}

void ToggleButton::turnOff() {
    isOn = false;
    showLook(false);
}

void ToggleButton::Toggle() {
    if (disabled) return;
    if (isOn)
        turnOff();
    else
        turnOn();
}

void ToggleButton::DisableToggle() {
    disabled = true;
    setUsable(false);
    showDisabledLook();
}

void ToggleButton::EnableToggle() {
    disabled = false;
    setUsable(true);
    // isOn outlives the greying, so a switch disabled while on returns to onPos, unless the caller
    // sets isOn first, as ToggleOption does.
    showLook(isOn);
}

void ToggleButton::showLook(bool on) {
    // The caption that matches the state gets the bright colour and the other the dim one, so the
    // two swap on each change.
    if (on)
        place(onPos, buttonEnableColor, textEnableColor, textDisableColor);
    else
        place(offPos, buttonDisableColor, textDisableColor, textEnableColor);
}

void ToggleButton::showDisabledLook() {
    // Here the knob rests at offPos even while isOn is true.
    place(offPos, buttonDisableColor, buttonDisableColor, buttonDisableColor);
}

// A greyed-out switch does not take taps, so its setting cannot change behind its look.
void ToggleButton::setUsable(bool usable) {
    if (auto* button = gameObject().getComponent<eng::Button>()) button->interactable = usable;
}

void ToggleButton::place(eng::Vec2 at, eng::Color background, eng::Color onCaption,
                         eng::Color offCaption) {
    if (handlPos) handlPos->anchoredPosition = at;
    if (Bg) Bg->setColor(background);
    if (onText) onText->setColor(onCaption);
    if (offText) offText->setColor(offCaption);
}

}  // namespace game
