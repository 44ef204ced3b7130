// A node of many score records read at once (the whole leaderboard), each field by name and
// already of its kind, read as the records' readers read one record (records.h).
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "wire/records.h"

namespace wire {

// One child of the node: each field of a score record that it holds in a form that reads, or
// nothing there (missing, null, a list, an object, or a value of another kind). A board holds
// millions of them, so each is kept compact: the two texts, the count, the flag and which of
// them are there, in the room of an entry of the leaderboard.
class ScoreFields {
  public:
    ScoreFields() = default;
    ScoreFields(std::optional<std::string> userID, std::optional<std::string> username,
                std::optional<int> highscore, std::optional<bool> postData);

    std::optional<std::string_view> userID() const { return text(userID_, kUserID); }
    std::optional<std::string_view> username() const { return text(username_, kUsername); }
    std::optional<int> highscore() const {
        return has(kHighscore) ? std::optional<int>(highscore_) : std::nullopt;
    }
    std::optional<bool> postData() const {
        return has(kPostData) ? std::optional<bool>(postData_) : std::nullopt;
    }
    // The texts themselves, handed over: an entry made of a record takes them without a copy.
    std::string takeUserID() { return std::move(userID_); }
    std::string takeUsername() { return std::move(username_); }

    // Whether every field reads, and then the record.
    bool whole() const { return present_ == (kUserID | kUsername | kHighscore | kPostData); }
    std::optional<ScoreRecord> record() const;

  private:
    enum : unsigned char { kUserID = 1, kUsername = 2, kHighscore = 4, kPostData = 8 };
    bool has(unsigned char field) const { return (present_ & field) != 0; }
    std::optional<std::string_view> text(const std::string& value, unsigned char field) const {
        return has(field) ? std::optional<std::string_view>(value) : std::nullopt;
    }

    std::string userID_;
    std::string username_;
    int highscore_ = 0;
    bool postData_ = false;
    unsigned char present_ = 0;
};

// The children in the order the node lists them. `node` is false when the node is neither an
// object nor null (an absent node, which has no children). A deque: a board of millions grows
// without ever copying what it holds.
struct ScoreBoard {
    bool node = true;
    std::deque<ScoreFields> children;
};

// The board of a node already parsed (what a test double holds).
ScoreBoard scoreBoardOf(const nlohmann::json& node);

// Reads a node's JSON text as it arrives, piece by piece, into its board, without building a
// tree and without holding the text: what it holds is the fields read so far and the text of
// the children not read yet (a few hundred kilobytes), so a board of millions costs the
// fields of its records and little more. The children are read in batches with simdjson, each
// of them all of it, so that broken text anywhere fails the read as a whole parse would.
class ScoreBoardReader {
  public:
    // A child of the node longer than this, or a node that is not an object or an array and
    // longer than this, fails the read: no score record comes near it, and holding it whole is
    // what the reader is there to avoid.
    static constexpr size_t kMaxChildBytes = size_t(1) << 20;

    ScoreBoardReader();
    ~ScoreBoardReader();
    ScoreBoardReader(ScoreBoardReader&&) noexcept;
    ScoreBoardReader& operator=(ScoreBoardReader&&) noexcept;

    // Takes the next piece of the text. False once the text can no longer be a node the
    // reader takes (error() says why): the rest need not come.
    bool read(std::string_view piece);
    // After the last piece: the board, or nothing when the text is not one (error() says why).
    std::optional<ScoreBoard> finish();
    // Why the text is no board; empty while it may still be one.
    const std::string& error() const { return error_; }
    // The text taken and not read yet.
    size_t heldBytes() const { return text_.size(); }

  private:
    enum class State { Before, Inside, Scalar, After };
    struct Parsing;
    bool scan();
    size_t closingQuote(size_t from) const;
    bool readBatch(size_t from, size_t end, bool last);
    bool fail(std::string why);

    std::unique_ptr<Parsing> parsing_;  // simdjson's parser, kept for every batch
    State state_ = State::Before;
    std::string text_;       // taken and not read yet: the children after the last batch read
    std::string batch_;      // the children of a batch as a document of their own
    size_t scanned_ = 0;     // how much of text_ the scan has seen
    size_t childStart_ = 0;  // in text_, where the child being scanned began
    int depth_ = 0;
    char opener_ = 0;
    bool inString_ = false;
    bool readAny_ = false;  // a batch of children has been read
    ScoreBoard board_;
    std::string error_;
};

// The board of a node's whole JSON text, read as a ScoreBoardReader reads it. Nothing when the
// text is not one.
std::optional<ScoreBoard> parseScoreBoard(std::string_view text);

}  // namespace wire
