// Base64url without padding (RFC 4648 section 5), as device secrets and JSON Web Tokens use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wire {

std::string base64url(std::string_view bytes);
// Nothing when `text` is not unpadded base64url in its one canonical form.
std::optional<std::string> fromBase64url(std::string_view text);

}  // namespace wire
