// How a label is laid out in each language.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Button;
class Image;
class TextLabel;
}  // namespace eng

namespace game {

// How the label on its object is laid out in each language: Arabic right-aligned with no
// extra word spacing, English left-aligned with 25 pixels (or the spacings given), always
// centred when `centerlizedText`. An option of the network features also greys itself on the
// settings screen while they are not allowed.
class RTLTextMeshOptions : public eng::Component {
  public:
    eng::Ref<eng::TextLabel> textObject;
    bool centerlizedText = false;
    bool customWordSpacing = false;
    float arWordSpacing = 0, enWordSpacing = 0;
    bool relatedToNetwork = false;
    // The option's switch: made unusable with the rest of the option.
    eng::Ref<eng::Button> toggleButton;
    std::vector<eng::Ref<eng::TextLabel>> texts;
    std::vector<eng::Ref<eng::Image>> images;
    std::vector<eng::Ref<eng::Button>> buttons;

    void start() override;
    void TextModify();
    void DisableContent();
};

}  // namespace game
