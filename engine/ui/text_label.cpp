// Text labels whose version moves only on real changes, and how the driver describes them.
#include "engine/ui/text_label.h"

#include <nlohmann/json.hpp>

namespace eng {

template <class T>
void TextLabel::change(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    ++version_;
}

void TextLabel::setText(std::string text) {
    change(text_, std::move(text));
}
void TextLabel::setFontSize(float size) {
    change(fontSize_, size);
}
void TextLabel::setColor(Color c) {
    change(color_, c);
}
void TextLabel::setAlignment(TextAlignment a) {
    change(alignment_, a);
}
void TextLabel::setWordSpacing(float pixels) {
    change(wordSpacing_, pixels);
}

void TextLabel::describe(nlohmann::json& out) const {
    out["text"] = text_;
    out["colour"] = {color_.r, color_.g, color_.b, color_.a};
}

}  // namespace eng
