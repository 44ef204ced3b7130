#pragma once

#include "engine/core/component.h"

namespace game {

// The handlers that screen animations call by their events.
class ImplementFuncOnAnimation : public eng::Component {
public:
    // The game screen's opening slide has ended: the game part of the screen begins.
    void StartLevel();
    void DisableObject();
    // The coin counter's animation has shown the reward: credit it, save, ring the till.
    void AddCoinsAmount();
};

}  // namespace game
