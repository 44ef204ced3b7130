// The leaderboard read: every player's score record, logged as read and ordered by score.
#include "game/online/leaderboard_read.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/log.h"

namespace game {

namespace {

// The place in score order of each entry, highest first and equal scores in the order given:
// one key per entry (the score turned so that higher sorts first, then the entry's index),
// so the sort moves eight bytes an entry and never the entries.
std::vector<std::uint32_t> placesByScore(const std::vector<PlayerScore>& entries) {
    std::vector<std::uint64_t> keys(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t higherFirst = ~(std::uint32_t(entries[i].score) ^ 0x80000000u);
        keys[i] = std::uint64_t(higherFirst) << 32 | i;
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> places(entries.size());
    for (size_t p = 0; p < keys.size(); ++p) places[std::uint32_t(keys[p])] = std::uint32_t(p);
    return places;
}

// Moves every entry to its place, in place: each swap puts one entry where it belongs.
void moveToPlaces(std::vector<PlayerScore>& entries, std::vector<std::uint32_t> places) {
    for (std::uint32_t i = 0; i < places.size(); ++i) {
        while (places[i] != i) {
            const std::uint32_t j = places[i];
            std::swap(entries[i], entries[j]);
            std::swap(places[i], places[j]);
        }
    }
}

}  // namespace

std::optional<LeaderboardRead::Sorted> LeaderboardRead::sorted(const Entries& earlier,
                                                               wire::ScoreBoard board,
                                                               std::string reader) {
    if (!board.node) return std::nullopt;
    eng::Log::info("Data 1 Loaded Successfully");
    eng::Log::info(std::to_string(board.children.size()));
    std::vector<PlayerScore> entries = *earlier;  // then this read's, in the order read
    entries.reserve(entries.size() + board.children.size());
    if (board.children.empty()) {
        eng::Log::info("No result");
    } else {
        eng::Log::info("result more than one");
        std::string line;  // used again for every entry's two lines
        for (; !board.children.empty(); board.children.pop_front()) {
            wire::ScoreFields& child = board.children.front();
            line.assign(child.username().value_or("")).append(":");
            if (child.highscore()) line.append(std::to_string(*child.highscore()));
            eng::Log::info(line);
            if (!child.whole()) return std::nullopt;
            const int score = *child.highscore();
            line.assign(*child.username()).append(" / ").append(std::to_string(score));
            eng::Log::info(line);
            // the child's texts become the entry's, without a copy
            const bool postData = *child.postData();
            entries.emplace_back(child.takeUserID(), child.takeUsername(), score, postData);
        }
    }
    eng::Log::info("______ Scores List ______");
    moveToPlaces(entries, placesByScore(entries));
    std::vector<size_t> shown;
    int listed = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool listedRow = listed < kMaxRows && entries[i].postData;
        listed += listedRow;
        if (listedRow || entries[i].playerID == reader) shown.push_back(i);
    }
    return Sorted{std::make_shared<const std::vector<PlayerScore>>(std::move(entries)),
                  std::move(reader), std::move(shown)};
}

}  // namespace game
