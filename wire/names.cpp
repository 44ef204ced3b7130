// Players' names on the wire: UTF-8 stepping, the cap and the rule.
#include "wire/names.h"

namespace wire {
namespace {

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool reordersText(char32_t c) {
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

// The lead byte gives the length and the top bits, and each following byte adds six more: 0xc3
// 0xa9 starts with 3, then (3 << 6) | 0x29 gives U+00E9. `least` is the smallest code point that
// needs that length.
Utf8Char utf8At(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return {1, lead, true};
    size_t length;
    char32_t code, least;
    if ((lead >> 5) == 0x6) {
        length = 2, code = lead & 0x1f, least = 0x80;
    } else if ((lead >> 4) == 0xe) {
        length = 3, code = lead & 0x0f, least = 0x800;
    } else if ((lead >> 3) == 0x1e) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        // A stray continuation byte or an impossible lead counts as one byte, so a caller that
        // steps by `bytes` always moves on.
        return {1, lead, false};
    }
    // Checked before the loop, which would otherwise read past the end of a sequence cut short.
    if (i + length > text.size()) return {1, lead, false};
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next >> 6) != 0x2) return {1, lead, false};
        code = (code << 6) | (next & 0x3f);
    }
    // A code below `least` is an overlong form: 0xc0 0x80 decodes to 0, below 0x80. Such a
    // sequence keeps its full length, so stepping passes over it whole.
    const bool wellFormed =
        code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    return {length, code, wellFormed};
}

std::optional<size_t> utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const Utf8Char c = utf8At(text, i);
        if (!c.wellFormed) return std::nullopt;
        i += c.bytes;
    }
    return count;
}

std::string cutToCharacters(std::string_view text, size_t characters) {
    size_t end = 0;
    // Malformed bytes are not refused here but count as characters. Adding whole steps keeps the
    // cut from splitting a well-formed character, and testing `end` first keeps utf8At within the
    // text.
    for (size_t used = 0; end < text.size() && used < characters; ++used)
        end += utf8At(text, end).bytes;
    return std::string(text.substr(0, end));
}

std::optional<std::string> nameFault(std::string_view name) {
    // Checking the whole name first means the loop below sees only true code points, never the raw
    // byte that utf8At returns for a malformed sequence.
    const std::optional<size_t> length = utf8Length(name);
    if (!length || *length > kNameCharacters)
        return "must be at most " + std::to_string(kNameCharacters) + " characters of UTF-8";
    for (size_t i = 0; i < name.size();) {
        const Utf8Char c = utf8At(name, i);
        if (isControl(c.code)) return std::string("must not hold control characters");
        if (reordersText(c.code))
            return std::string(
                "must not hold characters that reorder text (bidirectional marks, embeddings, "
                "overrides or isolates)");
        i += c.bytes;
    }
    return std::nullopt;
}

}  // namespace wire
