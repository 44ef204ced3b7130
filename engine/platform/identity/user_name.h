// The player's name: the game's setting, else the desktop user's full or login name.
#pragma once

#include <string>
#include <string_view>

namespace eng {

// The full name in a passwd comment field: its first comma-separated part, trimmed
// ("Ada Lovelace,Room 12,," -> "Ada Lovelace").
std::string fullNameFromGecos(std::string_view gecos);

// The desktop user's full name, else the login name, else empty.
std::string desktopUserName();

// The player's name: `preferred` (the game's "name" setting) when it holds more than blanks,
// else the desktop user's name.
std::string localPlayerName(std::string_view preferred);

}  // namespace eng
