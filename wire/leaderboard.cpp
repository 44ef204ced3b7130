/*
 * Writes a ranked board as JSON and reads one back, checking types and ranges on the way. Reading
 * is all or nothing: a single bad entry refuses the whole answer, so a caller never gets a partial
 * board. The caller's own entry goes through the same entry reader as the listed ones, but without
 * a player id, matching what the writer leaves out. Members beyond those looked up are ignored.
 */
#include "wire/leaderboard.h"

namespace wire {
namespace {

using nlohmann::json;

// A fraction type such as 5.0 is refused even when whole. A value above INT64_MAX turns negative
// in the conversion, so it fails the low bounds of 0 and 1 used here.
bool integerIn(const json& v, std::int64_t low, std::int64_t high) {
    if (!v.is_number_integer()) return false;
    const auto n = v.get<std::int64_t>();
    return n >= low && n <= high;
}

std::optional<RankedEntry> readEntry(const json& v, bool withId) {
    if (!v.is_object()) return std::nullopt;
    const auto rank = v.find("rank"), name = v.find("name"), score = v.find("score");
    if (rank == v.end() || name == v.end() || score == v.end()) return std::nullopt;
    if (!integerIn(*rank, 1, INT64_MAX) || !name->is_string() ||
        !integerIn(*score, 0, 2147483647)) {
        return std::nullopt;
    }
    RankedEntry e{rank->get<std::int64_t>(), "", name->get<std::string>(),
                  score->get<std::int64_t>()};
    if (withId) {
        const auto id = v.find("playerId");
        if (id == v.end() || !id->is_string()) return std::nullopt;
        e.playerId = id->get<std::string>();
    }
    return e;
}

}  // namespace

json toJson(const RankedBoard& board) {
    json entries = json::array();
    for (const RankedEntry& e : board.entries) {
        entries.push_back(
            {{"rank", e.rank}, {"playerId", e.playerId}, {"name", e.name}, {"score", e.score}});
    }
    // The member is written as null when there is no own entry, because readRankedBoard refuses an
    // answer that lacks it.
    json me = nullptr;
    if (board.me)
        me = {{"rank", board.me->rank}, {"score", board.me->score}, {"name", board.me->name}};
    return {{"entries", std::move(entries)}, {"listed", board.listed}, {"me", std::move(me)}};
}

std::optional<RankedBoard> readRankedBoard(const json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto entries = answer.find("entries"), listed = answer.find("listed"),
               me = answer.find("me");
    if (entries == answer.end() || !entries->is_array() || listed == answer.end() ||
        !integerIn(*listed, 0, INT64_MAX) || me == answer.end()) {
        return std::nullopt;
    }
    RankedBoard board;
    board.listed = listed->get<std::int64_t>();
    for (const json& v : *entries) {
        std::optional<RankedEntry> e = readEntry(v, true);
        if (!e) return std::nullopt;
        board.entries.push_back(std::move(*e));
    }
    if (!me->is_null()) {
        // A null leaves the entry unset; anything else must read in full, or the board is refused.
        board.me = readEntry(*me, false);
        if (!board.me) return std::nullopt;
    }
    return board;
}

}  // namespace wire
