// Input fields: typing and erasing by whole UTF-8 characters within the limit, focus, edits.
#include "engine/ui/input_field.h"

#include <nlohmann/json.hpp>

#include "engine/ui/button.h"
#include "engine/ui/event_system.h"

namespace eng {

namespace {

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte length of the first `limit` UTF-8 characters of the text.
size_t prefixBytes(std::string_view text, size_t limit) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!continuation(text[i]) && chars++ == limit) return i;
    return text.size();
}

}  // namespace

void InputField::setText(std::string text) {
    if (characterLimit > 0) text.resize(prefixBytes(text, characterLimit));
    if (text == text_) return;
    text_ = std::move(text);
    onValueChanged.invoke(text_);
}

void InputField::type(std::string_view text) {
    if (!text.empty()) setText(text_ + std::string(text));
}

void InputField::erase() {
    size_t end = text_.size();
    while (end > 0 && continuation(text_[end - 1])) --end;
    if (end > 0) setText(text_.substr(0, end - 1));
}

bool InputField::focused() const {
    EventSystem* events = EventSystem::current(engine());
    return events && events->focused() == this;
}

void InputField::focus() {
    if (EventSystem* events = EventSystem::current(engine())) events->setFocused(this);
}

void InputField::endEdit() {
    if (focused()) EventSystem::current(engine())->setFocused(nullptr);
}

void InputField::describe(nlohmann::json& out) const {
    out["text"] = text_;
}

}  // namespace eng
