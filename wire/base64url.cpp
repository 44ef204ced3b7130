// Base64url without padding, both ways.
#include "wire/base64url.h"

namespace wire {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The inverse of kAlphabet: the value from 0 to 63, or -1 for a character outside it, '=' padding
// included.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

}  // namespace

std::string base64url(std::string_view bytes) {
    std::string out;
    // Rounds 4/3 of the size up: 1 byte takes 2 characters, 2 take 3, 3 take 4.
    out.reserve((bytes.size() * 4 + 2) / 3);
    unsigned bits = 0;
    int count = 0;
    for (unsigned char b : bytes) {
        // Only the low `count` bits still matter; older ones may shift out of the top unnoticed.
        bits = (bits << 8) | b;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 63];
        }
    }
    // Zeros fill the last group from below: the byte 0xff gives 63, then its last two bits 11
    // become 110000, so the text is "_w".
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
    return out;
}

std::optional<std::string> fromBase64url(std::string_view text) {
    // A single character left after groups of four carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = sextet(c);
        if (v < 0) return std::nullopt;
        bits = (bits << 6) | unsigned(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xff);
        }
    }
    // the unused low bits of the last character must be zero, so each text has one form
    if (bits & ((1u << count) - 1)) return std::nullopt;
    return out;
}

}  // namespace wire
