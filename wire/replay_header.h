// The replay file as both programs read it: its frame (magic, format version, four sections,
// checksum), the bytes of its sections, and the two sections the cloud reads without playing the
// game, the start and the outcome. The game writes and plays whole files on top of this; the cloud
// reads untrusted uploads with it, so every read stays within its bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire::replay {

// 1: the first format; 2: the start names the cloud's ticket the game was played on.
inline constexpr std::uint32_t kFormatVersion = 2;
inline constexpr std::uint32_t kOldestFormatVersion = 1;
inline constexpr size_t kMaxFileBytes = 8u << 20;
inline constexpr size_t kMaxTextBytes = 256;
// Scores, coins and item counts a file may hold.
inline constexpr std::uint64_t kMaxCount = 1'000'000'000;

// The FNV-1a hash that ends every file, over the bytes before it.
std::uint32_t checksum(std::string_view bytes);
// `body` with its checksum after it: a file, if the body is one.
std::string sealed(std::string_view body);

class Writer {
  public:
    void byte(std::uint8_t b) { out_.push_back(char(b)); }
    void varint(std::uint64_t v);
    void fixed(std::uint64_t v, int bytes);
    void f64(double v);
    void f32(float v);
    void text(const std::string& s);
    // A section: its length, then its bytes.
    void section(const Writer& inner);
    std::string& bytes() { return out_; }

  private:
    std::string out_;
};

// Reads within its bytes only; the first fault sticks and every later read gives zeros.
class Reader {
  public:
    Reader(std::string_view bytes, const char* what) : in_(bytes), what_(what) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool atEnd() const { return pos_ == in_.size(); }
    void fail(const std::string& why);

    std::uint8_t byte();
    std::uint64_t varint();
    // A count no larger than `limit`.
    std::uint64_t count(std::uint64_t limit, const char* field);
    std::uint64_t fixed(int bytes);
    // A time: finite and, unless it may be, not negative.
    double f64(const char* field, bool mayBeNegative = false);
    float f32(const char* field);
    std::string text(const char* field);
    // A section: its length (within what is left), then a reader of its bytes.
    Reader section(const char* what);

  private:
    std::string_view in_;
    size_t pos_ = 0;
    const char* what_;
    std::string error_;
};

// Modes (0 Zureza Zozezi, 1 Dodoz Udozi) and difficulties (EASY 0 .. GRADUAL 4) as the file
// numbers them. Only Zureza Zozezi games are ranked.
inline constexpr std::uint8_t kRankedMode = 0;
inline constexpr std::uint8_t kLastMode = 1;
inline constexpr std::uint8_t kGradual = 4;

// Everything a game depends on when its screen opens.
struct Start {
    std::string gameVersion = {};
    std::uint64_t seed = 0;
    std::uint8_t mode = 0, difficulty = kGradual;
    int yumblerFruits = 0, cruncherFruits = 0, luckyAmulets = 0;
    int bestScore = 0;
    int scoreLevel = 0;
    std::uint8_t bands = 1;  // the drop-mix band flags, bit 0 the first band
    float minTime = 1, maxTime = 2;
    int language = 0;
    std::uint8_t flags = 0;
    std::string playerId = {};
    // the clock as it stood
    double gameTime = 0, realTime = 0, fixedTime = 0, accumulator = 0, timeScale = 1;
    std::int64_t frame = 0;
    std::string ticket = {};  // the cloud's ticket the game was seeded from; empty for none
};

struct Outcome {
    int score = 0;
    int coins = 0;
    std::uint8_t end = 2;  // 0 lost, 1 finished, 2 left
    double gameTime = 0;
    std::uint32_t finalHash = 0;
};
inline constexpr std::uint8_t kLastEnd = 2;

void writeStart(Writer& w, const Start& s);
void readStart(Reader& r, std::uint32_t version, Start& s);
void writeOutcome(Writer& w, const Outcome& o);
void readOutcome(Reader& r, Outcome& o);

// A file's four sections, each within the file, its checksum checked.
struct Sections {
    std::uint32_t version = 0;
    Reader start{{}, "start"}, outcome{{}, "outcome"}, frames{{}, "frames"}, hashes{{}, "hashes"};
};
// False with `error` saying why the bytes are not a replay file of a version this reads.
bool openFile(std::string_view bytes, Sections& out, std::string& error);
// The file of these sections, in the current format version.
std::string closeFile(const Writer& start, const Writer& outcome, const Writer& frames,
                      const Writer& hashes);

// What the first two sections say, read without playing the game.
struct Header {
    std::uint32_t version = 0;
    Start start;
    Outcome outcome;
};
// The header of `bytes`, or nullopt with `error` saying why they are no replay.
std::optional<Header> readHeader(std::string_view bytes, std::string& error);

}  // namespace wire::replay
