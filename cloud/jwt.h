#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ID tokens: JSON Web Tokens (RFC 7519) in compact form, signed HS256, with the claims sub,
// iat and exp, so that any standard JWT tool can check them.
namespace cloud {

constexpr std::int64_t kIdTokenSeconds = 3600;
// How far a token's iat may lie ahead of this server's clock (servers' clocks differ a little).
constexpr std::int64_t kClockSkewSeconds = 60;

// A token for user `sub`, issued at `now` (seconds since the epoch), valid for one hour.
std::string signIdToken(std::string_view key, const std::string& sub, std::int64_t now);

// The user of a token whose signature is ours and whose times hold at `now`; nothing for a
// malformed token, another algorithm (none included), a bad signature or an expired token.
std::optional<std::string> verifyIdToken(std::string_view key, std::string_view token,
                                         std::int64_t now);

}  // namespace cloud
