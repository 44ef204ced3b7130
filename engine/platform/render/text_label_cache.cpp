// A label's picture redrawn when its text or style differs from the last one.
#include "engine/platform/render/text_label_cache.h"

namespace eng {

const Bitmap& TextLabelCache::render(const std::string& text, const TextStyle& style) {
    if (renderCount_ == 0 || text != text_ || !(style == style_)) {
        text_ = text;
        style_ = style;
        renderer_.render(text_, style_, image_);
        ++renderCount_;
    }
    return image_;
}

}  // namespace eng
