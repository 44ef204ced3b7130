// The replays folder: the best game of each mode and the last ten games, kept as files.
#pragma once

#include <string>

#include "game/core/types.h"
#include "game/replay/replay_file.h"

namespace game::replay {

inline constexpr int kKeptGames = 10;

// Writes the game as the newest of the last ten (older ones go) and, when it ended with a
// higher score than the mode's best so far, as the mode's best. Every file is written
// atomically: a crash leaves the files as they were. False with `error` when a write failed.
bool keepReplay(const std::string& folder, const Replay& replay, std::string& error);

// The file of the mode's best game (which may not exist yet).
std::string bestReplayPath(const std::string& folder, LevelMode mode);

// Reads and checks a replay file; false with `error` saying why it was refused.
bool readReplay(const std::string& path, Replay& out, std::string& error);

}  // namespace game::replay
