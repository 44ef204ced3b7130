// How a label's text looks: font, size, colour, alignment in its box and word spacing.
#pragma once

#include <string>

#include "engine/core/math.h"

namespace eng {

// Where the text sits in its box. Left and right are physical: a right-aligned Arabic label
// hugs the right edge just like an English one.
enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct TextStyle {
    // Scripts the family lacks (Arabic) fall back to Noto Sans Arabic, then to fontconfig.
    std::string family = "Noto Sans";
    float sizePx = 32;
    Color colour;
    // The label's box in pixels; text wraps at its width and is clipped to it.
    int boxWidth = 0;
    int boxHeight = 0;
    TextAlign align = TextAlign::UpperLeft;
    // Extra space after each space character, in hundredths of the font size (10 at 40 px
    // adds 4 px), so the spacing scales with the text.
    float wordSpacing = 0;

    bool operator==(const TextStyle&) const = default;
};

}  // namespace eng
