// The score record of the signed-in player, made from the game's state.
#pragma once

#include <string>

#include "wire/records.h"

namespace game {

// The score record of a signed-in player in the cloud ("ff_highscore/{userID}"): the best
// Zureza Zozezi score, the name, and whether the player is listed on the leaderboard.
struct UserData : wire::ScoreRecord {
    // The signed-in player's id and name and the current leaderboard choice; no score.
    UserData();
    explicit UserData(int highscore);
    static UserData GetData(int highscore) { return UserData(highscore); }

    // One compact JSON object, fields in order; the name is cut to what the cloud keeps.
    std::string toJson() const { return wire::toJson(*this); }
};

}  // namespace game
