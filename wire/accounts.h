// The answers of the games service and the authentication service: registering a computer's
// player, proving it, signing in with a server auth code or a refresh token, and the user.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace wire {

// games/v1/register: the player bound to the device secret.
struct Registration {
    std::string playerId;
    std::string name;
};

// games/v1/authenticate: a one-time server auth code and the name the player goes by.
struct PlayerProof {
    std::string serverAuthCode;
    std::string playerName;
};

// auth/v1/signInWithServerAuthCode and auth/v1/token: a signed-in user's session.
struct Session {
    std::string userId;
    std::string displayName;
    std::string idToken;
    std::string refreshToken;
    double expiresIn = 0;  // seconds the ID token is good for
};

// auth/v1/user and auth/v1/profile: the user.
struct User {
    std::string userId;
    std::string displayName;
};

nlohmann::json toJson(const Registration& answer);
nlohmann::json toJson(const PlayerProof& answer);
nlohmann::json toJson(const Session& answer);
nlohmann::json toJson(const User& answer);

// Each answer when it holds what a client needs of it: the ids, codes and tokens as non-empty
// strings, the names as strings (a user's id may be missing: a profile answer is read for its
// name), and a session a positive lifetime of any number of seconds.
std::optional<Registration> readRegistration(const nlohmann::json& answer);
std::optional<PlayerProof> readPlayerProof(const nlohmann::json& answer);
std::optional<Session> readSession(const nlohmann::json& answer);
std::optional<User> readUser(const nlohmann::json& answer);

}  // namespace wire
