// The bot that plays like a decent player through a player's own inputs (--autoplay).
#pragma once

#include <cstdint>

#include "engine/core/random.h"

namespace eng {
class Engine;
class Input;
}  // namespace eng

namespace game {
class TutorialController;
}

namespace app {

// A bot that plays like a decent player, through the same inputs a person uses: it taps the
// start prompt, holds the arrow of the lane it wants (fruit and the lucky amulet draw it,
// obstacles and the evil amulet push it away, unless it is the Doredero, which eats
// obstacles), uses items now and then, and after a game chooses retry. It decides a few times a
// second and sometimes hesitates, so it does not play perfectly.
class AutoPlayer {
public:
    // `items` false leaves the item buttons alone (using one saves the record).
    AutoPlayer(eng::Engine& engine, eng::Input& input, bool items = true);
    // Called before each frame so that its inputs count in that frame.
    void beforeFrame();

private:
    void readTutorial(game::TutorialController& tutorial);
    void startPrompt();
    void steer();
    void useItems();
    void afterGame();
    void hold(int lane);

    eng::Engine& engine_;
    eng::Input& input_;
    // Its own draws: a game played back without the bot draws exactly what it drew.
    eng::Random random_;
    int held_ = 0;  // 1 left, 0 centre, -1 right, as the player counts its lanes
    int64_t nextDecision_ = 0;
    int64_t nextItem_ = 0;
    int64_t retryAt_ = -1;
    bool items_;
};

}  // namespace app
