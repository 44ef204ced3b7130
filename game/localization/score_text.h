// Lays out the score line of a game screen for the language.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class GameObject;
}

namespace game {

// Lays out the score line of a game screen for the language: in English the title stands left
// of the score, in Arabic right of it, and the Dodoz Udozi mango faces the reading direction.
class ScoreText : public eng::Component {
  public:
    eng::Ref<eng::GameObject> textContainer, scoreTitle, scoresText, mangoIcon;
    eng::Ref<eng::GameObject> arTextPosition, enTextPosition;
    eng::Ref<eng::GameObject> pos1, pos2;

    void start() override;
    // Mirrors `obj` by negating its horizontal scale.
    static void Flip(eng::GameObject& obj);
};

}  // namespace game
