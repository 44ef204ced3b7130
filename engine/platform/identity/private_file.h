// Files only this user may read, for secrets, never through a link; random bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// `count` bytes from the kernel's random source; nothing when it cannot give them.
std::optional<std::string> randomBytes(size_t count);

// Files only this user may read (mode 0600), for secrets and what goes with them. They are
// written whole (temporary file, flush, then into place), and never read or written through a
// symbolic link.

// The file's content; nothing when it is missing, is no regular file or is larger than 64 KiB
// (`error` says which, and is empty when the file is just missing).
std::optional<std::string> readPrivateFile(const std::string& path, std::string* error = nullptr);

// Creates the file with `data` unless something already has that name: false then, or on a
// failure (`error` says why, and is empty when the name was taken).
bool createPrivateFile(const std::string& path, std::string_view data,
                       std::string* error = nullptr);

// Replaces the file (or the link standing in its place) with `data`.
bool replacePrivateFile(const std::string& path, std::string_view data,
                        std::string* error = nullptr);

// The secret kept in `path`: `size` bytes, made from the random source and created there the
// first time. Nothing, with `error`, when the file is unreadable, of another size, a link, or
// cannot be made.
std::optional<std::string> loadOrCreateSecret(const std::string& path, size_t size,
                                              std::string* error);

}  // namespace eng
