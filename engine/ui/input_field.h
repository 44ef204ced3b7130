// Input fields: an editable line of text with a placeholder and a limit in characters.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/signal.h"

namespace eng {

// An editable line of text. While focused it takes the typed text; Return, Escape or a press
// elsewhere ends the edit. The character limit counts characters, not bytes, so Arabic names
// get as many letters as English ones.
class InputField : public Component {
  public:
    std::string placeholder;    // shown while the text is empty
    size_t characterLimit = 0;  // 0: no limit
    Signal<const std::string&> onValueChanged, onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to the character limit; listeners hear only real changes.
    void setText(std::string text);
    // Adds typed text at the end, as far as the limit allows.
    void type(std::string_view text);
    // Removes the last character (Backspace).
    void erase();

    bool focused() const;
    void focus();
    void endEdit();

    void onDisable() override { endEdit(); }
    void describe(nlohmann::json& out) const override;

  private:
    std::string text_;
};

}  // namespace eng
