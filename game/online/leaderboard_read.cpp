// The leaderboard read: every player's score record, logged as read and ordered by score.
#include "game/online/leaderboard_read.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace game {

std::optional<LeaderboardRead::Sorted> LeaderboardRead::sorted(const Entries& earlier,
                                                               wire::ScoreBoard board,
                                                               std::string reader) {
    if (!board.node) return std::nullopt;
    eng::Log::info("Data 1 Loaded Successfully");
    eng::Log::info(std::to_string(board.children.size()));
    auto scores = std::make_shared<std::vector<PlayerScore>>(*earlier);
    if (board.children.empty()) {
        eng::Log::info("No result");
    } else {
        eng::Log::info("result more than one");
        std::string line;  // used again for every entry's two lines
        scores->reserve(scores->size() + board.children.size());
        for (wire::ScoreFields& child : board.children) {
            line.assign(child.username.value_or("")).append(":");
            if (child.highscore) line.append(std::to_string(*child.highscore));
            eng::Log::info(line);
            if (!child.whole()) return std::nullopt;
            line.assign(*child.username).append(" / ").append(std::to_string(*child.highscore));
            eng::Log::info(line);
            // the child's texts become the entry's, without a copy
            scores->emplace_back(std::move(*child.userID), std::move(*child.username),
                                 *child.highscore, *child.postData);
        }
    }
    std::vector<wire::ScoreFields>().swap(board.children);  // gone before the copy is made
    eng::Log::info("______ Scores List ______");
    std::vector<PlayerScore> ordered = *scores;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PlayerScore& a, const PlayerScore& b) { return a.score > b.score; });
    std::vector<size_t> shown;
    int listed = 0;
    for (size_t i = 0; i < ordered.size(); ++i) {
        const bool listedRow = listed < kMaxRows && ordered[i].postData;
        listed += listedRow;
        if (listedRow || ordered[i].playerID == reader) shown.push_back(i);
    }
    return Sorted{std::move(scores), std::move(ordered), std::move(reader), std::move(shown)};
}

}  // namespace game
