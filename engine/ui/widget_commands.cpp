// The driver's widget commands, refusing objects without the widget, inactive or disabled.
#include "engine/ui/widget_commands.h"

#include "engine/ui/button.h"
#include "engine/ui/input_field.h"

namespace eng {

namespace {

// The widget of class T on the object, or the reason it cannot be used.
template <class T>
T* usable(GameObject& object, const char* what, std::string& error) {
    T* widget = object.getComponent<T>();
    if (!widget)
        error = object.name() + " is not " + what;
    else if (!object.activeInHierarchy())
        error = object.name() + " is inactive";
    // The result hangs on error alone, so callers must pass in an empty string; a reason left over
    // from an earlier call would turn a good widget into null.
    return error.empty() ? widget : nullptr;
}

Button* usableButton(GameObject& object, std::string& error) {
    Button* b = usable<Button>(object, "a button", error);
    if (b && !b->usable()) {
        error = object.name() + " is not interactable";
        return nullptr;
    }
    return b;
}

}  // namespace

std::string clickButton(GameObject& object) {
    std::string error;
    if (Button* b = usableButton(object, error)) {
        b->press();
        b->release();
        b->click();
    }
    return error;
}

std::string pressWidget(GameObject& object) {
    std::string error;
    if (Button* b = usableButton(object, error)) b->press();
    return error;
}

std::string releaseWidget(GameObject& object) {
    std::string error;
    // Asks only for an active button, not an interactable one, so a button disabled between press
    // and release is still released. The order matters: release() runs first whatever usable()
    // says, and the click needs both to be true. When either is false the command still returns no
    // error.
    if (Button* b = usable<Button>(object, "a button", error); b && b->release() && b->usable())
        b->click();
    return error;
}

std::string typeInto(GameObject& object, std::string_view text) {
    std::string error;
    if (InputField* f = usable<InputField>(object, "an input field", error)) {
        f->setText(std::string(text));
        // Listeners get the text read back from the field, so they see what it holds after setText
        // rather than the raw argument.
        f->onEndEdit.invoke(f->text());
    }
    return error;
}

}  // namespace eng
