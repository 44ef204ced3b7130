// A start prompt of a game screen.
#pragma once

#include "engine/core/component.h"
#include "game/audio/sound.h"

namespace game {

// A start prompt of a game screen. The game runs while either prompt's `startGame` is set.
class StartText : public eng::Component {
public:
    bool startGame = false;
    Sound startSound;

    void start() override { startGame = false; }
    // Bound to the prompt's own content: a tap on it, Submit or Space.
    void StartGame();
    void describe(nlohmann::json& out) const override;
};

}  // namespace game
