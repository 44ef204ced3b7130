// The leaderboard read: every player's score record, logged as read and ordered by score.
#include "game/online/leaderboard_read.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace game {

std::optional<std::vector<PlayerScore>> LeaderboardRead::add(const wire::ScoreBoard& board) {
    if (!board.node) return std::nullopt;
    eng::Log::info("Data 1 Loaded Successfully");
    eng::Log::info(std::to_string(board.children.size()));
    if (board.children.empty()) {
        eng::Log::info("No result");
    } else {
        eng::Log::info("result more than one");
        std::string line;  // used again for every entry's two lines
        scores_.reserve(scores_.size() + board.children.size());
        for (const wire::ScoreFields& child : board.children) {
            line.assign(child.username.value_or("")).append(":");
            if (child.highscore) line.append(std::to_string(*child.highscore));
            eng::Log::info(line);
            std::optional<wire::ScoreRecord> record = child.record();
            if (!record) return std::nullopt;
            line.assign(record->username).append(" / ").append(std::to_string(record->highscore));
            eng::Log::info(line);
            scores_.emplace_back(std::move(record->userID), std::move(record->username),
                                 record->highscore, record->postData);
        }
    }
    eng::Log::info("______ Scores List ______");
    std::vector<PlayerScore> sorted = scores_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PlayerScore& a, const PlayerScore& b) { return a.score > b.score; });
    return sorted;
}

}  // namespace game
