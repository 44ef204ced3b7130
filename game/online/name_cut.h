// The name limits: the cloud's cap and the leaderboard's cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace game {

// The cloud keeps names of at most this many characters.
inline constexpr size_t kStoredNameCharacters = 64;
// The leaderboard shows at most this many UTF-16 code units of a name.
inline constexpr size_t kShownNameUnits = 14;

// The longest start of the UTF-8 text that fits in `units` UTF-16 code units, never ending
// inside a character (a character beyond the basic plane takes two units, whole or not at all).
// A byte that is not UTF-8 counts as one unit.
std::string cutToUtf16Units(std::string_view text, size_t units);
// The longest start of the UTF-8 text with at most `characters` characters.
std::string cutToCharacters(std::string_view text, size_t characters);

}  // namespace game
