#pragma once

#include <optional>
#include <string>

namespace cloud {

constexpr size_t kMinKeyBytes = 32;

// The key that signs ID tokens: the contents of `secretFile` (one trailing newline removed;
// fewer than 32 bytes is refused) or, without one, 32 random bytes generated once into
// `dataDir`/signing.key (mode 0600). A key file that its group or others may read or write is
// refused. Nothing, with `error` set, when there is no usable key; the error names files, never
// the key.
std::optional<std::string> loadSigningKey(const std::string& dataDir, const std::string& secretFile,
                                          std::string& error);

}  // namespace cloud
