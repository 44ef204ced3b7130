// Buttons: press, release and click, and neighbours for keyboard and controller moves.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/signal.h"

namespace eng {

enum class MoveDirection { Up, Down, Left, Right };

// A pressable widget. A press and a release over the same button click it; `onPress` and
// `onRelease` serve buttons that act while held. A button only reacts while it is
// interactable and active.
class Button : public Component {
  public:
    bool interactable = true;
    Signal<> onClick, onPress, onRelease;
    // Explicit neighbours for keyboard and controller moves; an empty one is found from the
    // layout: the nearest usable button of the same canvas in that direction.
    Ref<Button> navUp, navDown, navLeft, navRight;

    bool usable() const { return interactable && isActiveAndEnabled(); }
    bool pressed() const { return pressed_; }
    // Whether the current event system has given this button the input focus.
    bool selected() const;

    void press();
    // Ends a press; true when the button was pressed.
    bool release();
    void click() { onClick.invoke(); }
    Button* neighbour(MoveDirection direction) const;

    void onDisable() override { release(); }
    void describe(nlohmann::json& out) const override;

  private:
    Button* nearest(MoveDirection direction) const;

    bool pressed_ = false;
};

}  // namespace eng
