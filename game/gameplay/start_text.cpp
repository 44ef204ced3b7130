// A start prompt: the tap that starts the game.
#include "game/gameplay/start_text.h"

#include <nlohmann/json.hpp>

namespace game {

void StartText::describe(nlohmann::json& out) const { out["startGame"] = startGame; }

}  // namespace game
