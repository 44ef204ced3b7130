// The keyboard keys the game reads, under SDL's key names.
#pragma once

#include <cstddef>
#include <string_view>

namespace eng {

// The keyboard keys the game reads. Names are SDL's key names in lower case ("left",
// "return", "space", "escape", "f11", "a", "7"), which is what the window and the script
// driver hand over.
// clang-format off
enum class Key {
    Unknown,
    Left, Right, Up, Down,
    Return, Space, Escape, Backspace, Tab, F11,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Count
};
// clang-format on

inline constexpr size_t kKeyCount = size_t(Key::Count);

// Key::Unknown for a name the game does not read.
Key keyFromName(std::string_view name);
std::string_view keyName(Key key);

}  // namespace eng
