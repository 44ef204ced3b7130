// Random score records with many ties, and the board the game builds from them two ways: from
// the whole "ff_highscore" node (sorted by score, equal scores in the node's order) and from the
// games service's ranked read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cloud/store.h"
#include "wire/leaderboard.h"

namespace cloudtest {

struct BoardRow {
    std::int64_t rank;
    std::string id;  // empty for the own row, which the ranked read gives without one
    std::string name;
    std::int64_t score;
    bool operator==(const BoardRow&) const = default;
};

// What the leaderboard screen shows: its listed rows (the crown on the first), the own row
// with the player's rank among all entries, and the count of listed players.
struct Board {
    std::vector<BoardRow> rows;
    std::optional<BoardRow> me;
    std::int64_t listed = 0;
    bool operator==(const Board&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Board& b) {
    out << "listed " << b.listed << ", me ";
    if (b.me) out << b.me->rank << " " << b.me->name << " " << b.me->score;
    for (const BoardRow& r : b.rows) out << "\n  " << r.rank << " " << r.id << " " << r.score;
    return out;
}

// Players with ids of the shape the cloud gives, scores from a narrow range (many ties), names
// from a small set, about a third unlisted.
inline std::vector<cloud::Store::Ranked> randomPlayers(int n, std::mt19937& random) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<cloud::Store::Ranked> players;
    for (int i = 0; i < n; ++i) {
        std::string id(22, ' ');
        for (char& c : id) c = kLetters[random() % 62];
        players.push_back({id, "Player " + std::to_string(random() % 50),
                           std::int64_t(random() % 400) * 10, random() % 3 != 0});
    }
    return players;
}

inline nlohmann::json recordOf(const cloud::Store::Ranked& p) {
    return {
        {"userID", p.userId}, {"username", p.name}, {"highscore", p.score}, {"postData", p.listed}};
}

// The board from the whole node's JSON, as the game sorts it.
inline Board wholeNodeBoard(const nlohmann::json& node, const std::string& me, std::int64_t offset,
                            std::int64_t limit) {
    std::vector<BoardRow> all;
    std::vector<bool> listed;
    for (const auto& [key, record] : node.items()) {
        all.push_back({0, record["userID"], record["username"], record["highscore"]});
        listed.push_back(record["postData"]);
    }
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return all[a].score > all[b].score; });
    Board board;
    for (size_t i = 0; i < order.size(); ++i) {
        const BoardRow& r = all[order[i]];
        if (r.id == me) board.me = BoardRow{std::int64_t(i) + 1, "", r.name, r.score};
        if (!listed[order[i]]) continue;
        if (board.listed >= offset && board.listed < offset + limit) {
            board.rows.push_back({board.listed + 1, r.id, r.name, r.score});
        }
        ++board.listed;
    }
    return board;
}

// A board of the games ranked, in the order of commit, worked out by brute force: each
// player's best game in the board's period, equal scores in the order they were reached, the
// name and listing of the player's last game, equal scores sharing a rank.
inline Board bruteForceBoard(const std::vector<cloud::Store::Ranked>& games,
                             const cloud::RankedBoard& board, const std::string& me,
                             std::int64_t offset, std::int64_t limit) {
    struct Entry {
        cloud::Store::Ranked best;
        size_t reached = 0;
        bool on = false;  // has a game in the period
    };
    std::map<std::string, Entry> entries;
    for (size_t i = 0; i < games.size(); ++i) {
        const cloud::Store::Ranked& game = games[i];
        Entry& e = entries[game.userId];
        e.best.userId = game.userId;
        e.best.name = game.name;
        e.best.listed = game.listed;
        if (cloud::boardAt(board.period, game.at) != board) continue;
        if (!e.on || game.score > e.best.score) {
            e.best.score = game.score;
            e.reached = i;
        }
        e.on = true;
    }
    std::vector<const Entry*> order;
    for (const auto& [id, e] : entries) {
        if (e.on) order.push_back(&e);
    }
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
        return a->best.score != b->best.score ? a->best.score > b->best.score
                                              : a->reached < b->reached;
    });
    const auto above = [&](std::int64_t score, bool listedOnly) {
        return std::count_if(order.begin(), order.end(), [&](const Entry* e) {
            return e->best.score > score && (e->best.listed || !listedOnly);
        });
    };
    Board out;
    for (const Entry* e : order) {
        const cloud::Store::Ranked& r = e->best;
        if (r.userId == me) out.me = BoardRow{1 + above(r.score, false), "", r.name, r.score};
        if (!r.listed) continue;
        if (out.listed >= offset && out.listed < offset + limit) {
            out.rows.push_back({1 + above(r.score, true), r.userId, r.name, r.score});
        }
        ++out.listed;
    }
    return out;
}

// The board from the ranked read's answer; nothing when the answer is not one.
inline std::optional<Board> rankedBoard(const nlohmann::json& answer) {
    const std::optional<wire::RankedBoard> read = wire::readRankedBoard(answer);
    if (!read) return std::nullopt;
    Board board;
    board.listed = read->listed;
    for (const wire::RankedEntry& e : read->entries) {
        board.rows.push_back({e.rank, e.playerId, e.name, e.score});
    }
    if (read->me) board.me = BoardRow{read->me->rank, "", read->me->name, read->me->score};
    return board;
}

}  // namespace cloudtest
