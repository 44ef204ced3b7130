// One entry of the leaderboard.
#pragma once

#include <string>
#include <utility>

namespace game {

// One entry of the leaderboard, read back from a score record.
struct PlayerScore {
    std::string playerID;
    std::string playerName;
    int score = 0;
    bool postData = false;

    PlayerScore(std::string id, std::string name, int score, bool postData)
        : playerID(std::move(id)), playerName(std::move(name)), score(score), postData(postData) {}
};

}  // namespace game
