// The answers of the games service and the authentication service, written and read.
#include "wire/accounts.h"

#include <cmath>
#include <cstdint>

namespace wire {

using nlohmann::json;

namespace {

// Nothing when the answer is not an object, lacks the member or holds something other than a
// string there, so the readers below need no type checks of their own for strings.
std::optional<std::string> text(const json& answer, const char* name) {
    if (!answer.is_object()) return std::nullopt;
    const auto it = answer.find(name);
    if (it == answer.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// An empty string is treated like a missing one, since an empty id, code or token is of no use to
// a client.
std::optional<std::string> nonEmpty(const json& answer, const char* name) {
    std::optional<std::string> value = text(answer, name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

// Whole seconds go as an integer, as they always have.
json seconds(double s) {
    // 3600.0 is written as 3600 and 0.5 stays 0.5. The bound lies below 2^53, where a double still
    // holds each whole number exactly, and it keeps the cast in range: infinity equals its own
    // floor but fails here.
    if (std::floor(s) == s && std::fabs(s) < 9e15) return std::int64_t(s);
    return s;
}

}  // namespace

json toJson(const Registration& a) {
    return {{"playerId", a.playerId}, {"name", a.name}};
}

json toJson(const PlayerProof& a) {
    return {{"serverAuthCode", a.serverAuthCode}, {"playerName", a.playerName}};
}

json toJson(const Session& a) {
    return {{"userId", a.userId},
            {"displayName", a.displayName},
            {"idToken", a.idToken},
            {"refreshToken", a.refreshToken},
            {"expiresIn", seconds(a.expiresIn)}};
}

json toJson(const User& a) {
    return {{"userId", a.userId}, {"displayName", a.displayName}};
}

std::optional<Registration> readRegistration(const json& answer) {
    const auto id = nonEmpty(answer, "playerId");
    if (!id) return std::nullopt;
    // Only the id is required; a missing name, or one that is not a string, reads as empty.
    return Registration{*id, text(answer, "name").value_or("")};
}

std::optional<PlayerProof> readPlayerProof(const json& answer) {
    const auto code = nonEmpty(answer, "serverAuthCode");
    const auto name = text(answer, "playerName");
    // The name may be empty but not missing, unlike the code.
    if (!code || !name) return std::nullopt;
    return PlayerProof{*code, *name};
}

std::optional<Session> readSession(const json& answer) {
    const auto userId = nonEmpty(answer, "userId");
    const auto name = text(answer, "displayName");
    const auto idToken = nonEmpty(answer, "idToken");
    const auto refreshToken = nonEmpty(answer, "refreshToken");
    if (!userId || !name || !idToken || !refreshToken) return std::nullopt;
    // The strings above were all found, so the answer is known to be an object here. Integers and
    // fractions both pass as a lifetime, but 0 and below do not.
    const auto lifetime = answer.find("expiresIn");
    if (lifetime == answer.end() || !lifetime->is_number() || lifetime->get<double>() <= 0)
        return std::nullopt;
    return Session{*userId, *name, *idToken, *refreshToken, lifetime->get<double>()};
}

std::optional<User> readUser(const json& answer) {
    const auto name = text(answer, "displayName");
    if (!name) return std::nullopt;
    return User{text(answer, "userId").value_or(""), *name};
}

}  // namespace wire
