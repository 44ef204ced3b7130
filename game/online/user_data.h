// The score record of a signed-in player in the cloud.
#pragma once

#include <string>

namespace game {

// The score record of a signed-in player in the cloud ("ff_highscore/{userID}"): the best
// Zureza Zozezi score, the name, and whether the player is listed on the leaderboard.
struct UserData {
    std::string userID;
    std::string username;
    int highscore = 0;
    bool postData = false;

    // The signed-in player's id and name and the current leaderboard choice; no score.
    UserData();
    explicit UserData(int highscore);
    static UserData GetData(int highscore) { return UserData(highscore); }

    // One compact JSON object, fields in this order; the name is cut to what the cloud keeps.
    std::string toJson() const;
};

}  // namespace game
