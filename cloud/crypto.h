#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wire/base64url.h"

// The few primitives of OpenSSL's libcrypto that tokens and secrets need.
namespace cloud {

// `n` bytes from the operating system's random source; throws when it fails.
std::string randomBytes(size_t n);
// `length` random letters and digits (an id: 22 of them carry 130 bits).
std::string randomId(size_t length);

// Base64url without padding, shared with the game (device secrets travel in it).
using wire::base64url;
using wire::fromBase64url;

std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

// Compares two secrets in a time that depends on their length alone.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace cloud
