#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cloud {

// The number of characters of well-formed UTF-8 (no overlong forms, no surrogates), or
// nothing when `text` is not well-formed.
std::optional<size_t> utf8Length(std::string_view text);

// `%XX` sequences decoded once; nothing when a `%` is not followed by two hex digits.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace cloud
