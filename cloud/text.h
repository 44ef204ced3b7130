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

// The first value of `name` in a URL's query, percent-decoded; empty when absent. Throws
// Failure 400 when it cannot be decoded.
std::string queryValue(std::string_view query, std::string_view name);
// The same in a query that a form sent, where '+' stands for a space.
std::string formValue(std::string_view query, std::string_view name);

}  // namespace cloud
