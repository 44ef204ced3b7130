// Tickets and verdicts in their JSON form.
#include "wire/ranked_games.h"

#include <climits>

namespace wire {

using nlohmann::json;

namespace {

// Reads a whole number into `out`, or returns false and leaves `out` as it was. A fraction such as
// 5.0 is refused, not rounded. The limits are those of 64 bits, so T has to be that wide to hold
// every accepted value.
template <typename T>
bool wholeField(const json& j, const char* key, T& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    if constexpr (std::is_unsigned_v<T>) {
        if (!it->is_number_unsigned()) return false;  // a negative number
    } else {
        // 9223372036854775808, one above INT64_MAX, would turn negative in the conversion below.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return false;
    }
    out = it->get<T>();
    return true;
}

}  // namespace

const char* name(ScoreVerdict::Status status) {
    switch (status) {
        case ScoreVerdict::Status::Pending:
            return "pending";
        case ScoreVerdict::Status::Ranked:
            return "ranked";
        case ScoreVerdict::Status::Refused:
            // Leaves the switch for the shared return, so a status added without a case would also
            // be named "refused".
            break;
    }
    return "refused";
}

json toJson(const Ticket& t) {
    return {{"ticket", t.ticket},
            {"seed", t.seed},
            {"issuedAt", t.issuedAt},
            {"expiresAt", t.expiresAt}};
}

json toJson(const ScoreVerdict& v) {
    json j = {{"status", name(v.status)}, {"id", v.id}, {"claimed", v.claimed}};
    // A pending verdict carries neither score nor reason; readScoreVerdict demands each one for
    // its own status.
    if (v.status == ScoreVerdict::Status::Ranked) j["score"] = v.score;
    if (v.status == ScoreVerdict::Status::Refused) j["reason"] = v.reason;
    return j;
}

std::optional<Ticket> readTicket(const json& answer) {
    Ticket t;
    // The order matters: indexing a const json by an absent key is undefined, so contains() comes
    // first.
    if (!answer.is_object() || !answer.contains("ticket") || !answer["ticket"].is_string())
        return std::nullopt;
    t.ticket = answer["ticket"].get<std::string>();
    if (t.ticket.empty() || !wholeField(answer, "seed", t.seed) ||
        !wholeField(answer, "issuedAt", t.issuedAt) ||
        !wholeField(answer, "expiresAt", t.expiresAt))
        return std::nullopt;
    return t;
}

std::optional<ScoreVerdict> readScoreVerdict(const json& answer) {
    if (!answer.is_object() || !answer.contains("status") || !answer["status"].is_string())
        return std::nullopt;
    ScoreVerdict v;
    const std::string status = answer["status"].get<std::string>();
    // "pending" only has to be recognised, as it leaves the default status in place; any other
    // word is refused.
    if (status == "ranked")
        v.status = ScoreVerdict::Status::Ranked;
    else if (status == "refused")
        v.status = ScoreVerdict::Status::Refused;
    else if (status != "pending")
        return std::nullopt;
    // The id is optional, unlike the fields below.
    if (answer.contains("id") && answer["id"].is_string()) v.id = answer["id"].get<std::string>();
    if (!wholeField(answer, "claimed", v.claimed) || v.claimed < 0) return std::nullopt;
    // With claimed 500, a score of 480 is accepted, since the two are not compared; -1 or no score
    // gives nothing.
    if (v.status == ScoreVerdict::Status::Ranked &&
        (!wholeField(answer, "score", v.score) || v.score < 0))
        return std::nullopt;
    if (v.status == ScoreVerdict::Status::Refused) {
        if (!answer.contains("reason") || !answer["reason"].is_string()) return std::nullopt;
        v.reason = answer["reason"].get<std::string>();
    }
    return v;
}

}  // namespace wire
