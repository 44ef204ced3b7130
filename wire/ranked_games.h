// What the games service says about ranked games: the ticket a game is played on, and the
// verdict on a game sent for its score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace wire {

// POST games/v1/tickets: a game's seed, handed out once to one account. A game ranks only when
// it was played on a ticket of the player who sends it, once, within the ticket's time.
struct Ticket {
    std::string ticket;
    std::uint64_t seed = 0;
    std::int64_t issuedAt = 0;  // seconds since the epoch
    std::int64_t expiresAt = 0;
};

// POST games/v1/scores answers one pending; GET games/v1/scores/{id} says how it ended.
struct ScoreVerdict {
    enum class Status { Pending, Ranked, Refused };
    Status status = Status::Pending;
    std::string id = {};
    std::int64_t claimed = 0;  // what the file says
    std::int64_t score = 0;    // what it played to, once ranked
    std::string reason = {};   // why it was refused
};
const char* name(ScoreVerdict::Status status);

nlohmann::json toJson(const Ticket& ticket);
nlohmann::json toJson(const ScoreVerdict& verdict);
// Each when every field has its type: a non-empty ticket, whole numbers (scores from 0),
// a known status.
std::optional<Ticket> readTicket(const nlohmann::json& answer);
std::optional<ScoreVerdict> readScoreVerdict(const nlohmann::json& answer);

}  // namespace wire
