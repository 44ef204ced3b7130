// The replay file: what a game started from, its frames and inputs, a state hash a second
// and its outcome, written and read in our own small binary format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/time.h"
#include "game/core/types.h"
#include "wire/replay_header.h"

namespace game::replay {

// What the player did that reached the game. Lanes are what the lane controls chose (keys,
// touch or pad alike), the rest are taps and the pause screen.
enum class Action : uint8_t {
    Start,  // the start prompt
    Pause,
    Resume,
    YumblerFruit,
    CruncherFruit,
    LuckyAmulet,
    LaneLeft,
    LaneCentre,
    LaneRight,
};
inline constexpr int kActionCount = 9;

inline Action tapOf(ItemType item) {
    return item == ItemType::YUMBLER_FRUIT    ? Action::YumblerFruit
           : item == ItemType::CRUNCHER_FRUIT ? Action::CruncherFruit
                                              : Action::LuckyAmulet;
}

// When in its frame an action happened: before the frame began (a script, the bot, the
// window's focus) or during its updates (a tap, a key handled by a widget).
enum class Phase : uint8_t { BeforeFrame, InFrame };

struct Event {
    Action action = Action::Start;
    Phase phase = Phase::BeforeFrame;
    bool operator==(const Event&) const = default;
};

enum class EndReason : uint8_t { Lost, Finished, Left };
const char* name(EndReason reason);

struct Outcome {
    int score = 0;
    int coins = 0;
    EndReason end = EndReason::Left;
    double gameTime = 0;  // seconds of game time from the screen's start to the end
    bool operator==(const Outcome&) const = default;
};

// Everything a game depends on when its screen opens.
struct StartConditions {
    uint64_t seed = 0;  // the random source is seeded with it as the screen opens
    LevelMode mode = LevelMode::VivureVorira;
    DiffcultyLevel difficulty = DiffcultyLevel::GRADUAL;
    int yumblerFruits = 0, cruncherFruits = 0, luckyAmulets = 0;
    int bestScore = 0;
    int scoreLevel = 0;              // the difficulty counter a game starts with
    uint8_t bands = 1;               // the drop-mix band flags, bit 0 the first band
    float minTime = 1, maxTime = 2;  // the shared drop interval as it stood
    int language = kEnglish;
    uint8_t flags = 0;  // kRetry, kTutorialDone
    std::string playerId;
    eng::Time::State clock;
    std::string ticket;  // the cloud's ticket the seed came from; empty for a game without one
    static constexpr uint8_t kRetry = 1, kTutorialDone = 2;
};

struct Frame {
    double realDelta = 0;    // seconds of real time the frame ran
    uint32_t eventsEnd = 0;  // its events are events[previous frame's eventsEnd, eventsEnd)
};

struct Replay {
    static constexpr uint32_t kVersion = wire::replay::kFormatVersion;
    std::string gameVersion;
    StartConditions start;
    Outcome outcome;
    std::vector<Frame> frames;
    std::vector<Event> events;
    std::vector<uint32_t> hashes;  // after each whole second of game time
    uint32_t finalHash = 0;
};

// Limits the reader holds every file to, so that nothing it reads can make it allocate much,
// loop for long or play for ever.
inline constexpr size_t kMaxFileBytes = wire::replay::kMaxFileBytes;
inline constexpr double kMaxGameSeconds = 4 * 3600;
inline constexpr double kMaxFrameSeconds = 10;
inline constexpr size_t kMaxFrames = 2'000'000;
inline constexpr size_t kMaxTextBytes = wire::replay::kMaxTextBytes;

// The FNV-1a hash that ends every file, over the bytes before it.
uint32_t checksum(std::string_view bytes);

std::string encode(const Replay& replay);
// False with `error` set when the bytes are not a replay this version reads.
bool decode(std::string_view bytes, Replay& out, std::string& error);

}  // namespace game::replay
