// Keyboard keys looked up by SDL's key names, and the names of keys.
#include "engine/input/key.h"

#include <array>
#include <string>

namespace eng {

namespace {

// Letters and digits follow the named keys in the enum, in order.
constexpr std::array<std::string_view, size_t(Key::A)> kNamed = {
    "", "left", "right", "up", "down", "return", "space", "escape", "backspace", "tab", "f11"};
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";

}  // namespace

Key keyFromName(std::string_view name) {
    for (size_t i = 1; i < kNamed.size(); ++i)
        if (kNamed[i] == name) return Key(i);
    if (name.size() != 1) return Key::Unknown;
    if (auto i = kLetters.find(name[0]); i != kLetters.npos) return Key(size_t(Key::A) + i);
    if (auto i = kDigits.find(name[0]); i != kDigits.npos) return Key(size_t(Key::Num0) + i);
    return Key::Unknown;
}

std::string_view keyName(Key key) {
    const size_t i = size_t(key);
    if (i < kNamed.size()) return kNamed[i];
    if (key <= Key::Z) return kLetters.substr(i - size_t(Key::A), 1);
    if (key <= Key::Num9) return kDigits.substr(i - size_t(Key::Num0), 1);
    return "";
}

}  // namespace eng
