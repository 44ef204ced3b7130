// Whether a file holding a secret is kept from other users.
#pragma once

#include <string>

namespace cloud {

// False with `error` set when `path` cannot be read or when users other than its owner may
// read or write it.
bool checkPrivateFile(const std::string& path, std::string& error);

}  // namespace cloud
