#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

// One child of a node of records: its key and the text of each field asked for, in the order
// asked (nothing where the child lacks the field or holds no scalar there).
struct RecordTexts {
    std::string key;
    std::vector<std::optional<std::string>> fields;
};

// A node read as records, its children in the order the node lists them. `node` is false when
// the answer is neither an object nor null (an absent node, which has no children).
struct Records {
    bool node = true;
    std::vector<RecordTexts> children;
};

// A stored value as text: strings as they are, integers in decimal, other numbers as JSON
// writes them, booleans as True or False; nothing for null, an object or a list.
std::optional<std::string> valueText(const nlohmann::json& value);

// The records of a node already parsed (what a fake holds).
Records recordsOf(const nlohmann::json& node, const std::vector<std::string>& fields);

// The records of a node's JSON text, read without building nlohmann's tree of it: a
// leaderboard of 100,000 players costs a fraction of a whole parse. Nothing when the text is
// not JSON.
std::optional<Records> parseRecords(std::string_view text, const std::vector<std::string>& fields);

}  // namespace svc
