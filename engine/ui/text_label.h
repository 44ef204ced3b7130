// Text labels: text, size, colour, alignment and word spacing, and a version for changes.
#pragma once

#include "engine/anim/tintable.h"

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

// clang-format off
enum class TextAlignment {
    TopLeft,    Top,    TopRight,
    Left,       Center, Right,
    BottomLeft, Bottom, BottomRight
};
// clang-format on

// Text in its layout rectangle. The renderer keeps the shaped picture until `version()`
// changes, which happens only when the text or its style really changes.
class TextLabel : public Component, public Tintable {
  public:
    const std::string& text() const { return text_; }
    void setText(std::string text);
    float fontSize() const { return fontSize_; }
    void setFontSize(float size);
    Color color() const override { return color_; }
    void setColor(Color c) override;
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment a);
    float wordSpacing() const { return wordSpacing_; }  // extra pixels between words
    void setWordSpacing(float pixels);
    uint64_t version() const { return version_; }

    void describe(nlohmann::json& out) const override;

  private:
    template <class T>
    void change(T& field, T value);

    std::string text_;
    float fontSize_ = 48;
    Color color_{0, 0, 0, 1};
    TextAlignment alignment_ = TextAlignment::Center;
    float wordSpacing_ = 0;
    uint64_t version_ = 0;
};

}  // namespace eng
