// Text laid out and drawn with Pango: Arabic shaped, mixed directions ordered, widths measured.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/render/bitmap.h"
#include "engine/platform/render/text_style.h"

namespace eng {

// Lays out and draws text labels with Pango, which shapes Arabic (joined letter forms) and
// orders mixed right-to-left and left-to-right runs (digits inside Arabic). Each paragraph
// takes its direction from its first strong letter.
class TextRenderer {
  public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Draws the text into a box-sized image, reusing its pixels when the size is unchanged.
    void render(const std::string& text, const TextStyle& style, Bitmap& into);
    // Width in pixels of the text on one line (no wrapping); only the font, size and word
    // spacing of the style matter.
    float measureWidth(const std::string& text, const TextStyle& style);

    struct Pango;

  private:
    std::unique_ptr<Pango> pango_;
};

}  // namespace eng
