// What the script driver does to widgets: click, press, release, type, or why it cannot.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace eng {

// What the script driver does to widgets. Each returns an empty string when it worked, or why
// not ("retryBtn is inactive", "retryBtn is not interactable", "title is not a button",
// "title is not an input field").

// Presses and releases the button, which clicks it.
std::string clickButton(GameObject& object);
// Pointer down on the button; its onPress listeners run.
std::string pressWidget(GameObject& object);
// Pointer up on the button; a button that was pressed is clicked too.
std::string releaseWidget(GameObject& object);
// Sets the field's text as if typed and confirmed: onValueChanged, then onEndEdit.
std::string typeInto(GameObject& object, std::string_view text);

}  // namespace eng
