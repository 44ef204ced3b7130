#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace game {

class GameManager;
class LevelController;

// The central state as tools see it: every field by its code name, enumerations by their
// value names, widget references by their object paths (or null).
nlohmann::json describeGameManager(const GameManager& gm);
// Writes one field from text ("true", "12", "GRADUAL", "\"abc\""); an empty answer means done.
std::string setGameManagerField(GameManager& gm, std::string_view field, const std::string& value);
// The current screen's controller with its start prompts' flags.
nlohmann::json describeLevel(const LevelController& level);

}  // namespace game
