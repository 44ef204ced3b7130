// A node of many score records, from a parsed tree or straight from its text.
#include "wire/score_board.h"

#include <simdjson.h>

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace wire {

namespace {

using nlohmann::json;
using simdjson::dom::element;
using simdjson::dom::element_type;

// The same text forms as textField, countField and flagField, on simdjson's elements.
std::optional<std::string> textOf(element v) {
    switch (v.type()) {
        case element_type::STRING:
            return std::string(std::string_view(v));
        case element_type::INT64:
            return std::to_string(int64_t(v));
        case element_type::UINT64:
            return std::to_string(uint64_t(v));
        case element_type::DOUBLE:
            return json(double(v)).dump();
        case element_type::BOOL:
            return bool(v) ? "True" : "False";
        default:
            return std::nullopt;
    }
}

std::optional<int> countOf(element v) {
    switch (v.type()) {
        case element_type::STRING:
            return intFromText(std::string_view(v));
        case element_type::INT64: {
            const int64_t n = int64_t(v);
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                return std::nullopt;
            return int(n);
        }
        default:
            return std::nullopt;  // above 2^63, a fraction, a boolean or no scalar
    }
}

std::optional<bool> flagOf(element v) {
    if (v.type() == element_type::BOOL) return bool(v);
    if (v.type() == element_type::STRING) return flagFromText(std::string_view(v));
    return std::nullopt;
}

ScoreFields fieldsOf(simdjson::dom::object record) {
    ScoreFields out;
    element v;
    if (record.at_key(field::kUserId).get(v) == simdjson::SUCCESS) out.userID = textOf(v);
    if (record.at_key(field::kUsername).get(v) == simdjson::SUCCESS) out.username = textOf(v);
    if (record.at_key(field::kHighscore).get(v) == simdjson::SUCCESS) out.highscore = countOf(v);
    if (record.at_key(field::kPostData).get(v) == simdjson::SUCCESS) out.postData = flagOf(v);
    return out;
}

}  // namespace

std::optional<ScoreRecord> ScoreFields::record() const {
    if (!userID || !username || !highscore || !postData) return std::nullopt;
    return ScoreRecord{*userID, *username, *highscore, *postData};
}

ScoreBoard scoreBoardOf(const json& node) {
    ScoreBoard out;
    out.node = node.is_object() || node.is_null();
    if (!node.is_object()) return out;
    out.children.reserve(node.size());
    for (const auto& [key, child] : node.items())
        out.children.push_back(
            {textField(child, field::kUserId), textField(child, field::kUsername),
             countField(child, field::kHighscore), flagField(child, field::kPostData)});
    return out;
}

std::optional<ScoreBoard> parseScoreBoard(std::string_view text) {
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(simdjson::padded_string(text)).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    ScoreBoard out;
    out.node = root.is_object() || root.is_null();
    if (!root.is_object()) return out;
    const simdjson::dom::object node(root);
    out.children.reserve(node.size());
    for (const auto [key, child] : node)
        out.children.push_back(child.is_object() ? fieldsOf(child.get_object()) : ScoreFields{});
    return out;
}

}  // namespace wire
