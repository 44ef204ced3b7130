#pragma once

#include <stdexcept>
#include <string>

namespace cloud {

// A request that cannot be served: the HTTP status and the text of its {"error": ...} body.
// The text never holds a token, an auth code or a secret.
struct Failure : std::runtime_error {
    int status;
    Failure(int s, const std::string& message) : std::runtime_error(message), status(s) {}
};

}  // namespace cloud
