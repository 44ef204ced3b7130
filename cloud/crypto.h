#pragma once

#include <optional>
#include <string>
#include <string_view>

// The few primitives of OpenSSL's libcrypto that tokens and secrets need.
namespace cloud {

// `n` bytes from the operating system's random source; throws when it fails.
std::string randomBytes(size_t n);
// `length` random letters and digits (an id: 22 of them carry 130 bits).
std::string randomId(size_t length);

// Base64url without padding (RFC 4648 section 5), as JSON Web Tokens use it.
std::string base64url(std::string_view bytes);
// Nothing when `text` is not unpadded base64url.
std::optional<std::string> fromBase64url(std::string_view text);

std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

// Compares two secrets in a time that depends on their length alone.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace cloud
