// One difficulty of the difficulty menu.
#pragma once

#include "engine/core/component.h"
#include "game/core/types.h"

namespace game {

// One difficulty of the difficulty menu. Its object is visible while it is the one selected.
class Menu : public eng::Component {
  public:
    DiffcultyLevel difficultyLevel = DiffcultyLevel::EASY;
};

}  // namespace game
