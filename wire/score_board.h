// A node of many score records read at once (the whole leaderboard), each field by name and
// already of its kind, read as the records' readers read one record (records.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "wire/records.h"

namespace wire {

// One child of the node: each field of a score record that it holds in a form that reads, or
// nothing there (missing, null, a list, an object, or a value of another kind).
struct ScoreFields {
    std::optional<std::string> userID;
    std::optional<std::string> username;
    std::optional<int> highscore;
    std::optional<bool> postData;

    // Whether every field reads, and then the record.
    bool whole() const { return userID && username && highscore && postData; }
    std::optional<ScoreRecord> record() const;
};

// The children in the order the node lists them. `node` is false when the node is neither an
// object nor null (an absent node, which has no children).
struct ScoreBoard {
    bool node = true;
    std::vector<ScoreFields> children;
};

// The board of a node already parsed (what a test double holds).
ScoreBoard scoreBoardOf(const nlohmann::json& node);
// The board of a node's JSON text, read with simdjson and without building a tree of the
// whole node: a leaderboard of 100,000 players costs a fraction of a whole parse. Nothing when
// the text is not JSON.
// `capacity`: the bytes readable from `text.data()`; with room to spare beyond the text, the
// text is read where it is, else from a padded copy.
std::optional<ScoreBoard> parseScoreBoard(std::string_view text, size_t capacity = 0);

}  // namespace wire
