// Players' names on the wire: UTF-8 stepping, the cap of what the cloud keeps, and the rule
// that keeps names free of invisible controls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

// The cloud keeps names of at most this many characters.
inline constexpr size_t kNameCharacters = 64;

// One character of UTF-8 text: its length in bytes and its code point. A sequence whose bytes
// are not shaped as UTF-8 is one byte long; `wellFormed` also refuses overlong forms,
// surrogates and code points beyond U+10FFFF.
struct Utf8Char {
    size_t bytes = 1;
    char32_t code = 0;
    bool wellFormed = false;
};
// The character that starts at byte `i` (below the text's size).
Utf8Char utf8At(std::string_view text, size_t i);

// The number of characters of well-formed UTF-8, or nothing when `text` is not well-formed.
std::optional<size_t> utf8Length(std::string_view text);

// The longest start of the UTF-8 text with at most `characters` characters.
std::string cutToCharacters(std::string_view text, size_t characters);
// The name as the game sends it: cut to what the cloud keeps.
inline std::string storedName(std::string_view name) {
    return cutToCharacters(name, kNameCharacters);
}

// Why the cloud refuses to keep `name`, or nothing when it may: well-formed UTF-8 of at most
// 64 characters, without control characters (C0, DEL, C1) and without the marks, embeddings,
// overrides and isolates that reorder text around them (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069), so a name never disguises itself or the names listed after it.
std::optional<std::string> nameFault(std::string_view name);

}  // namespace wire
