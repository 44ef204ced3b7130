// The playback's verdict line in JSON.
#include "wire/verdict_line.h"

#include <cmath>

namespace wire {

using nlohmann::json;

namespace {

// The time is rounded to six decimals, so 12.3456789 is written as 12.345679.
json outcomeJson(const PlayedOutcome& o) {
    return {{"score", o.score},
            {"coins", o.coins},
            {"end", o.end},
            {"gameTime", std::round(o.gameTime * 1e6) / 1e6}};
}

// A missing key takes its default here, but a key of the wrong type throws, which readVerdictLine
// catches.
PlayedOutcome readOutcome(const json& j) {
    PlayedOutcome o;
    o.score = j.value("score", std::int64_t(0));
    o.coins = j.value("coins", std::int64_t(0));
    o.end = j.value("end", std::string("left"));
    o.gameTime = j.value("gameTime", 0.0);
    return o;
}

}  // namespace

// The played outcome lies at the top level and the recorded one nests under its own key in the
// same shape.
json toJson(const VerdictLine& line) {
    json j = outcomeJson(line.played);
    j["matched"] = line.matched;
    if (line.drift >= 0) j["drift"] = line.drift;
    if (line.recorded) j["recorded"] = outcomeJson(*line.recorded);
    if (!line.error.empty()) j["error"] = line.error;
    // The player goes out only along with a mode; without one, playerId is dropped even when set.
    if (!line.mode.empty()) {
        j["playerId"] = line.playerId;
        j["mode"] = line.mode;
    }
    return j;
}

std::optional<VerdictLine> readVerdictLine(std::string_view text) {
    // With exceptions off, broken text gives a discarded value, which is no object and so ends in
    // nullopt below.
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("matched") || !j["matched"].is_boolean()) return std::nullopt;
    try {
        VerdictLine line;
        line.matched = j["matched"].get<bool>();
        line.played = readOutcome(j);
        line.drift = j.value("drift", -1);
        if (j.contains("recorded") && j["recorded"].is_object())
            line.recorded = readOutcome(j["recorded"]);
        line.error = j.value("error", std::string());
        line.playerId = j.value("playerId", std::string());
        line.mode = j.value("mode", std::string());
        return line;
    } catch (const json::exception&) {
        return std::nullopt;  // a field of the wrong type
    }
}

// An error outranks `matched`: a line with both exits 2, not 0.
int exitStatus(const VerdictLine& line) {
    if (!line.error.empty()) return kReplayRefused;
    return line.matched ? kPlayedAsRecorded : kReplayDrifted;
}

}  // namespace wire
