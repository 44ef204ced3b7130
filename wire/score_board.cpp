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

namespace od = simdjson::ondemand;

// Reads a value the records do not use, all of it, so that broken text anywhere fails the
// read as a whole parse would. False when it is no JSON.
bool consumed(od::value v) {
    od::json_type type;
    if (v.type().get(type)) return false;
    switch (type) {
        case od::json_type::array: {
            od::array list;
            if (v.get_array().get(list)) return false;
            for (auto item : list) {
                od::value x;
                if (item.get(x) || !consumed(x)) return false;
            }
            return true;
        }
        case od::json_type::object: {
            od::object object;
            if (v.get_object().get(object)) return false;
            for (auto field : object) {
                std::string_view key;
                od::value x;
                if (field.unescaped_key().get(key) || field.value().get(x) || !consumed(x))
                    return false;
            }
            return true;
        }
        case od::json_type::string: {
            std::string_view text;
            return !v.get_string().get(text);
        }
        case od::json_type::number: {
            od::number n;
            return !v.get_number().get(n);
        }
        case od::json_type::boolean: {
            bool b = false;
            return !v.get_bool().get(b);
        }
        case od::json_type::null: {
            bool null = false;
            return !v.is_null().get(null) && null;
        }
    }
    return false;
}

// The same text forms on simdjson's values as they are walked (each value is read once):
// `out` is left empty for a value of another kind. False when the text is no JSON.
bool readText(od::value v, std::optional<std::string>& out) {
    od::json_type type;
    if (v.type().get(type)) return false;
    if (type == od::json_type::string) {
        std::string_view text;
        if (v.get_string().get(text)) return false;
        out = std::string(text);
    } else if (type == od::json_type::number) {
        od::number n;
        if (v.get_number().get(n)) return false;
        out = n.is_int64()    ? std::to_string(n.get_int64())
              : n.is_uint64() ? std::to_string(n.get_uint64())
                              : json(n.get_double()).dump();
    } else if (type == od::json_type::boolean) {
        bool b = false;
        if (v.get_bool().get(b)) return false;
        out = b ? "True" : "False";
    } else {
        return consumed(v);
    }
    return true;
}

bool readCount(od::value v, std::optional<int>& out) {
    od::json_type type;
    if (v.type().get(type)) return false;
    if (type == od::json_type::string) {
        std::string_view text;
        if (v.get_string().get(text)) return false;
        out = intFromText(text);
        return true;
    }
    if (type != od::json_type::number) return consumed(v);
    od::number n;
    if (v.get_number().get(n)) return false;
    if (n.is_int64() && n.get_int64() >= std::numeric_limits<int>::min() &&
        n.get_int64() <= std::numeric_limits<int>::max())
        out = int(n.get_int64());  // above 2^63 or a fraction: no count
    return true;
}

bool readFlag(od::value v, std::optional<bool>& out) {
    od::json_type type;
    if (v.type().get(type)) return false;
    if (type == od::json_type::boolean) {
        bool b = false;
        if (v.get_bool().get(b)) return false;
        out = b;
        return true;
    }
    if (type != od::json_type::string) return consumed(v);
    std::string_view text;
    if (v.get_string().get(text)) return false;
    out = flagFromText(text);
    return true;
}

// A record's fields, the first of each name as a tree's lookup finds it; false when the text
// breaks off or is no JSON.
bool walkFields(od::object record, ScoreFields& out) {
    bool seen[4] = {};
    for (auto field : record) {
        std::string_view key;
        od::value v;
        if (field.unescaped_key().get(key) || field.value().get(v)) return false;
        bool ok = true;
        if (key == field::kUserId && !seen[0]) {
            seen[0] = true;
            ok = readText(v, out.userID);
        } else if (key == field::kUsername && !seen[1]) {
            seen[1] = true;
            ok = readText(v, out.username);
        } else if (key == field::kHighscore && !seen[2]) {
            seen[2] = true;
            ok = readCount(v, out.highscore);
        } else if (key == field::kPostData && !seen[3]) {
            seen[3] = true;
            ok = readFlag(v, out.postData);
        } else {
            ok = consumed(v);
        }
        if (!ok) return false;
    }
    return true;
}

std::optional<ScoreBoard> walkedBoard(const simdjson::padded_string_view& text) {
    od::parser parser;
    od::document doc;
    od::object node;
    if (parser.iterate(text).get(doc) || doc.get_object().get(node)) return std::nullopt;
    ScoreBoard out;
    size_t count = 0;
    if (node.count_fields().get(count)) return std::nullopt;
    out.children.reserve(count);
    for (auto child : node) {
        od::value v;
        od::json_type type;
        if (child.value().get(v) || v.type().get(type)) return std::nullopt;
        ScoreFields fields;
        if (type == od::json_type::object) {
            od::object record;
            if (v.get_object().get(record) || !walkFields(record, fields)) return std::nullopt;
        } else if (!consumed(v)) {
            return std::nullopt;
        }
        out.children.push_back(std::move(fields));
    }
    const char* rest = nullptr;
    if (doc.current_location().get(rest) == simdjson::SUCCESS) return std::nullopt;  // more text
    return out;
}

}  // namespace

std::optional<ScoreRecord> ScoreFields::record() const {
    if (!whole()) return std::nullopt;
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

std::optional<ScoreBoard> parseScoreBoard(std::string_view text, size_t capacity) {
    // A node of records is read as it is walked, with no tree beside the text (the tree is
    // larger than the text); anything else is small and read whole.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != text.npos && text[first] == '{') {
        const bool padded = capacity >= text.size() + simdjson::SIMDJSON_PADDING;
        simdjson::padded_string copy;
        if (!padded) copy = simdjson::padded_string(text);
        const simdjson::padded_string_view view =
            padded ? simdjson::padded_string_view(text.data(), text.size(), capacity)
                   : simdjson::padded_string_view(copy);
        return walkedBoard(view);
    }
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
