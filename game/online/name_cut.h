// The leaderboard's cut of a name to what its rows show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace game {

// The leaderboard shows names of at most this many characters as a reader counts them
// (a letter with its marks, an emoji with its modifiers and joined parts: one each).
inline constexpr size_t kShownNameCharacters = 16;

// The byte length of the character as a reader sees it (a grapheme cluster) that starts at
// byte `i`: a code point with the marks, variation selectors, emoji modifiers and tags that
// follow it, the parts an emoji's zero-width joiner joins to it, or a pair of regional
// indicators (a flag). A byte that is not UTF-8 is one character.
size_t graphemeBytes(std::string_view text, size_t i);

// The name whole when it has at most `characters` of them, else its first `characters - 1`
// followed by an ellipsis, never cutting a character apart.
std::string cutName(std::string_view text, size_t characters = kShownNameCharacters);

}  // namespace game
