// A node of many score records, from a parsed tree or straight from its text.
#include "wire/score_board.h"

#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

namespace wire {

namespace {

using nlohmann::json;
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
    std::optional<std::string> userID, username;
    std::optional<int> highscore;
    std::optional<bool> postData;
    bool seen[4] = {};
    for (auto field : record) {
        std::string_view key;
        od::value v;
        if (field.unescaped_key().get(key) || field.value().get(v)) return false;
        bool ok = true;
        if (key == field::kUserId && !seen[0]) {
            seen[0] = true;
            ok = readText(v, userID);
        } else if (key == field::kUsername && !seen[1]) {
            seen[1] = true;
            ok = readText(v, username);
        } else if (key == field::kHighscore && !seen[2]) {
            seen[2] = true;
            ok = readCount(v, highscore);
        } else if (key == field::kPostData && !seen[3]) {
            seen[3] = true;
            ok = readFlag(v, postData);
        } else {
            ok = consumed(v);
        }
        if (!ok) return false;
    }
    out = ScoreFields(std::move(userID), std::move(username), highscore, postData);
    return true;
}

// The children of one batch, a document of its own: records are walked into `out`, the items
// of a list only checked. False when the text is no JSON.
bool readBatchText(od::parser& parser, const simdjson::padded_string_view& text, bool records,
                   std::deque<ScoreFields>& out) {
    od::document doc;
    if (parser.iterate(text).get(doc)) return false;
    if (records) {
        od::object node;
        if (doc.get_object().get(node)) return false;
        for (auto child : node) {
            std::string_view key;  // unused, but read: a broken escape in it breaks the text
            od::value v;
            od::json_type type;
            if (child.unescaped_key().get(key) || child.value().get(v) || v.type().get(type))
                return false;
            ScoreFields fields;
            if (type == od::json_type::object) {
                od::object record;
                if (v.get_object().get(record) || !walkFields(record, fields)) return false;
            } else if (!consumed(v)) {
                return false;
            }
            out.push_back(std::move(fields));
        }
    } else {
        od::array list;
        if (doc.get_array().get(list)) return false;
        for (auto item : list) {
            od::value x;
            if (item.get(x) || !consumed(x)) return false;
        }
    }
    const char* rest = nullptr;
    return doc.current_location().get(rest) != simdjson::SUCCESS;  // no more text
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

constexpr std::string_view kNotJson = "the answer is not JSON";
constexpr std::string_view kChildTooLarge = "a child of the answer's node is larger than 1 MiB";

}  // namespace

ScoreFields::ScoreFields(std::optional<std::string> userID, std::optional<std::string> username,
                         std::optional<int> highscore, std::optional<bool> postData)
    : userID_(std::move(userID).value_or("")),
      username_(std::move(username).value_or("")),
      highscore_(highscore.value_or(0)),
      postData_(postData.value_or(false)),
      present_((userID ? kUserID : 0) | (username ? kUsername : 0) | (highscore ? kHighscore : 0) |
               (postData ? kPostData : 0)) {}

std::optional<ScoreRecord> ScoreFields::record() const {
    if (!whole()) return std::nullopt;
    return ScoreRecord{userID_, username_, highscore_, postData_};
}

ScoreBoard scoreBoardOf(const json& node) {
    ScoreBoard out;
    out.node = node.is_object() || node.is_null();
    if (!node.is_object()) return out;
    for (const auto& [key, child] : node.items())
        out.children.push_back(
            {textField(child, field::kUserId), textField(child, field::kUsername),
             countField(child, field::kHighscore), flagField(child, field::kPostData)});
    return out;
}

// Batches of children are read once this much text of whole children is held.
constexpr size_t kBatchBytes = 256 * 1024;

struct ScoreBoardReader::Parsing {
    od::parser parser;
};

ScoreBoardReader::ScoreBoardReader() : parsing_(std::make_unique<Parsing>()) {}
ScoreBoardReader::~ScoreBoardReader() = default;
ScoreBoardReader::ScoreBoardReader(ScoreBoardReader&&) noexcept = default;
ScoreBoardReader& ScoreBoardReader::operator=(ScoreBoardReader&&) noexcept = default;

bool ScoreBoardReader::fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    text_ = std::string();
    batch_ = std::string();
    board_ = ScoreBoard();
    return false;
}

bool ScoreBoardReader::read(std::string_view piece) {
    if (!error_.empty()) return false;
    if (state_ == State::After) return blank(piece) || fail(std::string(kNotJson));
    text_.append(piece);
    if (state_ == State::Before) {
        const size_t first = text_.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) {
            text_.clear();
            return true;
        }
        opener_ = text_[first];
        if (opener_ == '{' || opener_ == '[') {
            text_.erase(0, first + 1);
            depth_ = 1;
            state_ = State::Inside;
        } else {
            text_.erase(0, first);
            state_ = State::Scalar;
        }
    }
    if (state_ == State::Scalar) {
        return text_.size() <= kMaxChildBytes ||
               fail("the answer is larger than 1 MiB and no node");
    }
    return scan();
}

// Follows strings and nesting to the commas between children and the node's end, reading the
// children in batches: each batch is a document of its own, and the node is JSON exactly when
// every batch is (and none is empty).
bool ScoreBoardReader::scan() {
    const size_t end = text_.size();
    size_t read = 0;  // text_ before this has been read
    for (size_t i = scanned_; i < end; ++i) {
        if (inString_) {
            i = closingQuote(i);
            if (i == end) break;  // the string goes on in the next piece
            inString_ = false;
            continue;
        }
        const char c = text_[i];
        switch (c) {
            case '"':
                inString_ = true;
                break;
            case '{':
            case '[':
                ++depth_;
                break;
            case '}':
            case ']':
                if (--depth_ > 0) break;
                if (c != (opener_ == '{' ? '}' : ']')) return fail(std::string(kNotJson));
                if (i - childStart_ > kMaxChildBytes) return fail(std::string(kChildTooLarge));
                if (!readBatch(read, i, true)) return false;
                state_ = State::After;
                if (!blank(std::string_view(text_).substr(i + 1)))
                    return fail(std::string(kNotJson));
                text_ = std::string();
                return true;
            case ',':
                if (depth_ != 1) break;
                if (i - childStart_ > kMaxChildBytes) return fail(std::string(kChildTooLarge));
                childStart_ = i + 1;
                if (i - read < kBatchBytes) break;
                if (!readBatch(read, i, false)) return false;
                read = i + 1;
                break;
            default:
                break;
        }
    }
    if (end - childStart_ > kMaxChildBytes) return fail(std::string(kChildTooLarge));
    text_.erase(0, read);
    scanned_ = end - read;
    childStart_ -= read;
    return true;
}

// The quote that ends the string text_ holds at `from`, or the end of text_: a quote after an
// odd run of backslashes is part of the string. The string's first quote is in text_ (text_
// is only ever cut between children), so the run never reaches before it.
size_t ScoreBoardReader::closingQuote(size_t from) const {
    for (;;) {
        const void* quote = std::memchr(text_.data() + from, '"', text_.size() - from);
        if (!quote) return text_.size();
        const size_t at = size_t(static_cast<const char*>(quote) - text_.data());
        size_t slashes = 0;
        while (text_[at - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) return at;
        from = at + 1;
    }
}

// Reads the children in text_ from `from` to `end` (a comma, or the node's end when `last`).
bool ScoreBoardReader::readBatch(size_t from, size_t end, bool last) {
    const std::string_view children = std::string_view(text_).substr(from, end - from);
    if (blank(children)) {
        // only an empty node has no child at its end; a comma is never first or last
        return (last && !readAny_) || fail(std::string(kNotJson));
    }
    batch_.reserve(children.size() + 2 + simdjson::SIMDJSON_PADDING);
    batch_.assign(1, opener_);
    batch_.append(children);
    batch_.push_back(opener_ == '{' ? '}' : ']');
    const simdjson::padded_string_view view(batch_.data(), batch_.size(), batch_.capacity());
    if (!readBatchText(parsing_->parser, view, opener_ == '{', board_.children))
        return fail(std::string(kNotJson));
    readAny_ = true;
    return true;
}

std::optional<ScoreBoard> ScoreBoardReader::finish() {
    if (!error_.empty()) return std::nullopt;
    if (state_ == State::Scalar) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(simdjson::padded_string(text_)).get(root) != simdjson::SUCCESS) {
            fail(std::string(kNotJson));
            return std::nullopt;
        }
        ScoreBoard out;
        out.node = root.is_null();
        return out;
    }
    if (state_ != State::After) {
        fail(std::string(kNotJson));  // nothing, or a node that never ends
        return std::nullopt;
    }
    board_.node = opener_ == '{';
    if (!board_.node) board_.children.clear();
    return std::move(board_);
}

std::optional<ScoreBoard> parseScoreBoard(std::string_view text) {
    ScoreBoardReader reader;
    if (!reader.read(text)) return std::nullopt;
    return reader.finish();
}

}  // namespace wire
