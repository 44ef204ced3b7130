// The look of an on/off switch.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class GameObject;
class Image;
class TextLabel;
struct RectLayout;
}  // namespace eng

namespace game {

// The look of an on/off switch: a knob that stands at the off or the on position, a background
// and two captions. The setting it stands for lives in the central state; the switch only
// shows it (see `ToggleOption`).
class ToggleButton : public eng::Component {
  public:
    eng::Ref<eng::TextLabel> offText, onText;
    // The knob (the component's own `handle()` is its engine handle, hence the name).
    eng::Ref<eng::GameObject> knob;
    eng::Ref<eng::GameObject> toggleBg;
    bool isOn = false;
    // Ignores `Toggle` and shows the greyed look.
    bool disabled = false;
    // Where the knob stands, as its anchored position inside the switch.
    eng::Vec2 offPos{-60, 0}, onPos{60, 0};
    eng::Color buttonDisableColor{0.6f, 0.6f, 0.6f, 1}, buttonEnableColor{0.3f, 0.75f, 0.3f, 1},
        textDisableColor{0.55f, 0.55f, 0.55f, 1}, textEnableColor{1, 1, 1, 1};
    // Found at start-up: the knob's rectangle and the background's image.
    eng::RectLayout* handlPos = nullptr;
    eng::Ref<eng::Image> Bg;

    // Finds its parts, draws itself from the setting, then greys out when disabled.
    void start() override;

    void turnOn();
    void turnOff();
    void Toggle();
    // Greys the switch out and makes it unusable; `isOn` is kept.
    void DisableToggle();
    // Shows the look `isOn` names again and makes the switch usable again.
    void EnableToggle();

  private:
    void showLook(bool on);
    void showDisabledLook();
    void setUsable(bool usable);
    void place(eng::Vec2 at, eng::Color background, eng::Color onCaption, eng::Color offCaption);
};

}  // namespace game
