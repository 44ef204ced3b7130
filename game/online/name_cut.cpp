// The leaderboard's cut of a name to what its rows show.
#include "game/online/name_cut.h"

#include "wire/names.h"

namespace game {

namespace {

constexpr char32_t kJoiner = 0x200D;

struct Range {
    char32_t first, last;
};

// Code points that belong to the character before them: combining marks of the scripts
// players write their names in (Latin, Greek, Cyrillic, Hebrew, Arabic, Devanagari, ...),
// variation selectors, emoji skin tones and tag characters.
constexpr Range kExtenders[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903},
    {0x093A, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF},
    {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

bool extends(char32_t c) {
    for (const Range& r : kExtenders)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

bool regionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

}  // namespace

size_t graphemeBytes(std::string_view text, size_t i) {
    const size_t start = i;
    const wire::Utf8Char first = wire::utf8At(text, i);
    i += first.bytes;
    if (!first.wellFormed) return i - start;
    if (regionalIndicator(first.code) && i < text.size()) {
        const wire::Utf8Char second = wire::utf8At(text, i);
        if (second.wellFormed && regionalIndicator(second.code)) return i + second.bytes - start;
    }
    while (i < text.size()) {
        const wire::Utf8Char next = wire::utf8At(text, i);
        if (!next.wellFormed) break;
        if (next.code == kJoiner) {
            i += next.bytes;
            if (i < text.size()) i += wire::utf8At(text, i).bytes;  // the joined part
        } else if (extends(next.code)) {
            i += next.bytes;
        } else {
            break;
        }
    }
    return i - start;
}

std::string cutName(std::string_view text, size_t characters) {
    size_t count = 0, end = 0, kept = 0;
    while (end < text.size()) {
        if (count + 1 == characters) kept = end;  // where an ellipsis would go
        end += graphemeBytes(text, end);
        if (++count > characters) return std::string(text.substr(0, kept)) + "\u2026";
    }
    return std::string(text);
}

}  // namespace game
