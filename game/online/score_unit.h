// One row of the leaderboard.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Button;
class GameObject;
class Image;
class TextLabel;
}  // namespace eng

namespace game {

// One row of the leaderboard: the authored parts that the leaderboard fills in.
class ScoreUnit : public eng::Component {
  public:
    eng::Ref<eng::TextLabel> rank, username, score;
    eng::Ref<eng::Image> crown;
    std::string crownSprite;
    eng::Ref<eng::Image> rankImg;
    std::string firstPosSprite, defaultSprite;
    eng::Ref<eng::Image> scoreImg;
    eng::Color firstPosColor{1, 0.84f, 0.2f, 1}, defaultColor{1, 1, 1, 1};
    // Shown on the player's own row in the list.
    eng::Ref<eng::GameObject> ownMark;
    // Tapping the row plays the entry's verified game, where the cloud keeps one.
    eng::Ref<eng::Button> tap;
};

}  // namespace game
