// A start prompt: the tap that starts the game.
#include "game/gameplay/start_text.h"

#include <nlohmann/json.hpp>

#include "game/replay/replay_system.h"

namespace game {

void StartText::StartGame() {
    if (replay::allow(engine(), replay::Action::Start)) startGame = true;
}

void StartText::describe(nlohmann::json& out) const { out["startGame"] = startGame; }

}  // namespace game
