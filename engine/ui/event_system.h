// A screen's UI focus: the selected button, the focused input field and the cancel event.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/signal.h"

namespace eng {

class Button;
class InputField;

// The UI focus of one screen: the selected button and the focused input field. Of the event
// systems that are active and enabled, the one created last is current, so a screen added on
// top with its own event system takes the input while it lives and hands it back after.
class EventSystem : public Component {
  public:
    Signal<> onCancel;  // the cancel input (Escape, the controller's back button)

    static EventSystem* current(Engine& engine);

    Button* selected() const { return selected_.get(); }
    void setSelected(Button* button);
    InputField* focused() const { return focused_.get(); }
    // Ends the edit of the field focused so far.
    void setFocused(InputField* field);

    void awake() override;

  private:
    Ref<Button> selected_;
    Ref<InputField> focused_;
};

}  // namespace eng
