// The paths of the games and authentication services, as the game asks for them and the cloud
// answers them (without the leading slash the game's service address ends with).
#pragma once

#include <string_view>

namespace wire::routes {

inline constexpr std::string_view kRegister = "games/v1/register";
inline constexpr std::string_view kAuthenticate = "games/v1/authenticate";
inline constexpr std::string_view kTickets = "games/v1/tickets";
// POST a replay; GET scores/{id} for its verdict
inline constexpr std::string_view kScores = "games/v1/scores";
inline constexpr std::string_view kLeaderboard = "games/v1/leaderboard";
// replays/{playerId}: the kept replay of a ranked player
inline constexpr std::string_view kReplays = "games/v1/replays/";
inline constexpr std::string_view kSignInWithServerAuthCode = "auth/v1/signInWithServerAuthCode";
inline constexpr std::string_view kToken = "auth/v1/token";
inline constexpr std::string_view kUser = "auth/v1/user";
inline constexpr std::string_view kProfile = "auth/v1/profile";
inline constexpr std::string_view kSignOut = "auth/v1/signOut";

}  // namespace wire::routes
