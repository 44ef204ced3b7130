// File access that loses nothing: atomic replacement, whole-file reads and folder creation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Replaces the file at `path` with `data` so that, whatever happens (a crash, kill -9, a full
// disk), the file holds either its old content or the new one, never a mix and never nothing.
// The data goes to a temporary file in the same folder, is flushed to disk, then renamed over
// the target. The temporary file is created exclusively, never through a symbolic link.
// Temporary files left behind by writers that were killed are removed on the next successful
// write. On failure the old file is untouched and `error` (when given) says why.
bool writeFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr);

// Creates the folder and any missing parents; true when it exists as a folder afterwards.
bool ensureDirectory(const std::string& path, std::string* error = nullptr);

}  // namespace eng
