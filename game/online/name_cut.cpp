// Names cut to a number of UTF-16 units without splitting a character.
#include "game/online/name_cut.h"

namespace game {

namespace {

// The length in bytes of the UTF-8 sequence that starts at `i`, and whether it needs two
// UTF-16 units; a broken sequence is one byte.
struct Character {
    size_t bytes;
    bool beyondBasicPlane;
};

Character characterAt(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) return {1, false};
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return {1, false};
    return {length, length == 4};
}

template <class Cost>
std::string cut(std::string_view text, size_t budget, Cost cost) {
    size_t used = 0, end = 0;
    while (end < text.size()) {
        const Character c = characterAt(text, end);
        const size_t units = cost(c);
        if (used + units > budget) break;
        used += units;
        end += c.bytes;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

std::string cutToUtf16Units(std::string_view text, size_t units) {
    return cut(text, units,
               [](const Character& c) { return c.beyondBasicPlane ? size_t(2) : size_t(1); });
}

std::string cutToCharacters(std::string_view text, size_t characters) {
    return cut(text, characters, [](const Character&) { return size_t(1); });
}

}  // namespace game
