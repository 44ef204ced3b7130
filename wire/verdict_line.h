// The one line the game prints when it plays a replay back headless (`--headless --replay
// FILE`), and its exit status: what the cloud's verifier reads of the game's program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace wire {

// Exit statuses of a playback.
inline constexpr int kPlayedAsRecorded = 0;
inline constexpr int kReplayRefused = 2;  // not a replay this version plays; `error` says why
inline constexpr int kReplayDrifted = 3;  // it played to another state than it recorded

inline constexpr const char* kZurezaZozezi = "zureza-zozezi";
inline constexpr const char* kDodozUdozi = "dodoz-udozi";

struct PlayedOutcome {
    std::int64_t score = 0;
    std::int64_t coins = 0;
    std::string end = "left";  // lost, finished or left
    double gameTime = 0;
};

struct VerdictLine {
    bool matched = false;
    PlayedOutcome played = {};
    int drift = -1;  // the first second whose state differs; -1 when none did
    std::optional<PlayedOutcome> recorded = std::nullopt;  // the file's, when it differs
    std::string error = {};
    std::string playerId = {};  // the recording's signed-in player, empty when signed out
    std::string mode = {};      // kZurezaZozezi or kDodozUdozi
};

nlohmann::json toJson(const VerdictLine& line);
// The line as the game printed it; nullopt when it is no such line.
std::optional<VerdictLine> readVerdictLine(std::string_view text);
// The exit status that goes with it.
int exitStatus(const VerdictLine& line);

}  // namespace wire
