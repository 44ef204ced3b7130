// The games service's ranked leaderboard: one page of listed entries, how many are listed, and
// the caller's own entry with its rank among all entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wire {

struct RankedEntry {
    std::int64_t rank = 0;
    std::string playerId;  // the user id that keys the player's score record
    std::string name;
    std::int64_t score = 0;
};

struct RankedBoard {
    std::vector<RankedEntry> entries;  // listed entries, best first; rank counts listed ones
    std::int64_t listed = 0;
    std::optional<RankedEntry> me;  // rank counts every entry, listed or not; no playerId
};

nlohmann::json toJson(const RankedBoard& board);
// The board when every field has its type: ranks from 1, scores from 0 to 2147483647.
std::optional<RankedBoard> readRankedBoard(const nlohmann::json& answer);

}  // namespace wire
