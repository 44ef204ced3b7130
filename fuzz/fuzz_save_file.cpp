// Any bytes as the save file: no crash; what is read is in range and survives a save and a reread.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/core/game_manager.h"
#include "game/core/player_data.h"

namespace {

bool inRange(const game::GameManager& gm) {
    using game::PlayerData;
    for (const auto& [name, value] :
         {std::pair{"yumblerFruits", gm.yumblerFruits},
          std::pair{"cruncherFruits", gm.cruncherFruits}, std::pair{"itemAmulet", gm.itemAmulet},
          std::pair{"rewardedCoins", gm.rewardedCoins}, std::pair{"ff_highscore", gm.ff_highscore}})
        if (PlayerData::inRange(name, value) != value) return false;
    return PlayerData::inRange("language", gm.language) == gm.language;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = game::PlayerData::fromJson(text);
    if (!record) return 0;
    // the state a file is read into holds the first-run defaults, as at start-up
    game::GameManager first;
    first.language = game::kEnglish;
    record->applyTo(first);
    if (!inRange(first)) __builtin_trap();
    const std::string saved = game::PlayerData(first).toJson();
    const auto again = game::PlayerData::fromJson(saved);
    if (!again) __builtin_trap();
    game::GameManager second;
    second.language = game::kEnglish;
    again->applyTo(second);
    if (game::PlayerData(second).toJson() != saved) __builtin_trap();
    return 0;
}
