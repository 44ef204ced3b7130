// What a game of this version can start from, and the numbers that decide it: the paces of
// every difficulty (how often things drop and how fast they fall), the shop's item caps and the
// state a fresh game starts in. The game plays by these numbers; the cloud refuses a replay
// whose start no game of this version can have.
#pragma once

#include <climits>
#include <string>

#include "wire/replay_header.h"

namespace wire {

// The version of the game both programs are built from.
const char* gameVersion();

// The bounds of the wait between two drops (seconds of game time) and the falling speed of a
// released collectable.
struct Pace {
    float minTime, maxTime, gravityScale;
};

// Every program starts with this drop interval; after that each release sets it.
inline constexpr Pace kFirstInterval = {1.0f, 2.0f, 1.0f};
inline constexpr Pace kEasyPace = {1.5f, 1.5f, 1.2f};
inline constexpr Pace kNormalPace = {1.0f, 1.0f, 1.4f};
inline constexpr Pace kHardPace = {0.6f, 0.6f, 1.7f};
// the very hard difficulty, and every difficulty while an amulet is in effect
inline constexpr Pace kVeryHardPace = {0.4f, 0.4f, 2.3f};

// Gradual difficulty: fruits fall faster and come more often as the score level grows. Each
// row holds up to its score level, inclusive. At the start the wait lies between 1.3 and 1.5 s.
struct GradualRow {
    int upTo;
    Pace pace;
};
inline constexpr GradualRow kGradualPaces[] = {
    {0, {1.5f, 1.3f, 1.2f}},            // scores below 10
    {1, {1.0f, 1.2f, 1.4f}},            // 10 to 19
    {4, {0.8f, 0.9f, 1.3f}},            // 20 to 49
    {6, {0.5f, 0.7f, 1.4f}},            // 50 to 69
    {9, {0.45f, 0.5f, 1.8f}},           // 70 to 99
    {99, {0.4f, 0.5f, 2.0f}},           // 100 to 999
    {199, {0.4f, 0.4f, 2.2f}},          // 1000 to 1999
    {499, {0.39f, 0.39f, 2.25f}},       // 2000 to 4999
    {899, {0.385f, 0.385f, 2.3f}},      // 5000 to 8999
    {INT_MAX, {0.375f, 0.375f, 2.3f}},  // 9000 and more
};

// The shop sells an item while the count held plus a pack stays below its bound, so a player
// holds at most one less.
struct ItemBounds {
    int yumblerFruits, cruncherFruits, luckyAmulets;
};
inline constexpr ItemBounds kItemBounds = {6, 2, 4};

// Why no game of this version can start as `start` says (items over the shop's caps, Zureza
// Zozezi at another difficulty than its own, a score level, drop-mix band or drop interval
// other than a new game's, a time scale other than 1, another version of the game); empty
// when one can.
std::string refusedStart(const replay::Start& start);

}  // namespace wire
