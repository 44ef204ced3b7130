// One label's picture, drawn again only when its text or style changes.
#pragma once

#include <string>

#include "engine/platform/render/bitmap.h"
#include "engine/platform/render/text_renderer.h"
#include "engine/platform/render/text_style.h"

namespace eng {

// One label's picture, drawn again only when its text or style changes, so a steady frame
// costs one texture draw per label.
class TextLabelCache {
  public:
    explicit TextLabelCache(TextRenderer& renderer) : renderer_(renderer) {}

    const Bitmap& render(const std::string& text, const TextStyle& style);
    int renderCount() const { return renderCount_; }

  private:
    TextRenderer& renderer_;
    std::string text_;
    TextStyle style_;
    Bitmap image_;
    int renderCount_ = 0;
};

}  // namespace eng
