// Rows and pairs that an Arabic reader expects mirrored: each child takes the opposite side.
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace game {

// Lays its children out for the current language once it starts: in a right-to-left language
// every child's anchored x takes its opposite (and a left or right alignment of a child's label
// turns to the other side), so a row of icon and number, a pair of answers or a rank and its
// score read from the right. The authored layout is the English one.
class MirrorInArabic : public eng::Component {
  public:
    void start() override;
    // Lays the children out again for the current language.
    void TextModify();

  private:
    std::vector<float> authored_;  // each child's anchored x as built
    bool mirrored_ = false;
};

}  // namespace game
