// The input module: pointer, axes, submit and cancel turned into UI actions.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/button.h"

namespace eng {

class EventSystem;
class Input;
class InputField;
class Slider;

// Turns input into UI actions for the event system on the same object, while that one is
// current: the pointer presses, clicks and drags widgets; the horizontal and vertical axes
// move the selection (at once, then again every `repeatDelay` seconds of real time while
// held, so a paused game's menus still move); submit clicks the selected button; cancel
// raises the event system's onCancel. The axis names can change at run time, as when the
// game switches to another controller's axes.
class InputModule : public Component {
  public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    std::string submitButton = "Submit";
    std::string cancelButton = "Cancel";
    double repeatDelay = 0.3;

    void update() override;
    void onDisable() override;

  private:
    void pointer(Input& input, EventSystem& events);
    void pointerDown(Input& input, EventSystem& events);
    void pointerUp(Input& input);
    void edit(Input& input, InputField& field);
    void navigate(Input& input, EventSystem& events);
    std::optional<MoveDirection> moveDirection(Input& input) const;

    Ref<Button> pressed_;
    Ref<Slider> dragged_;
    std::optional<MoveDirection> moving_;
    double nextMove_ = 0;
};

}  // namespace eng
