#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wire/names.h"

namespace cloud {

// The number of characters of well-formed UTF-8 (no overlong forms, no surrogates), or
// nothing when `text` is not well-formed.
using wire::utf8Length;

// `%XX` sequences decoded once; nothing when a `%` is not followed by two hex digits.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace cloud
