// The leaderboard read: every player's score record, logged as read and ordered by score.
#pragma once

#include <optional>
#include <vector>

#include "game/online/player_score.h"
#include "wire/score_board.h"

namespace game {

// What the leaderboard reads of the "ff_highscore" node. The entries of every read since
// `restart` gather, so two reads under way at once both count, as they always have.
class LeaderboardRead {
  public:
    void restart() { scores_.clear(); }
    // Adds the board's entries in the order read, logging each, and answers every entry
    // gathered so far ordered by score, highest first (equal scores in the order read). A
    // child that is not a whole score record stops the handling there: nothing is answered
    // and the read never ends.
    std::optional<std::vector<PlayerScore>> add(const wire::ScoreBoard& board);

  private:
    std::vector<PlayerScore> scores_;
};

}  // namespace game
