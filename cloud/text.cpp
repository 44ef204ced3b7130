/*
 * Looks up single values in URL queries and decodes their percent escapes, a form's query being
 * rewritten first so that it can take the same path.
 */
#include "cloud/text.h"

#include "cloud/failure.h"

namespace cloud {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: for "%4", i + 2 and the size are both 2, so it is
        // refused before a read past the end.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string queryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        // The name is compared undecoded. A pair without '=' gives npos here, so the whole pair is
        // its name and its value is empty.
        if (pair.substr(0, eq) == name) {
            const std::optional<std::string> value =
                percentDecoded(eq == pair.npos ? "" : pair.substr(eq + 1));
            if (!value) throw Failure(400, "invalid query");
            return *value;
        }
        if (amp == query.npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

std::string formValue(std::string_view query, std::string_view name) {
    std::string spaced;
    // The '+' is replaced before any decoding, so a sent "%2B" still comes out as a real plus:
    // "a+b%2Bc" becomes "a b+c".
    for (char c : query) spaced += c == '+' ? std::string_view("%20") : std::string_view(&c, 1);
    return queryValue(spaced, name);
}

}  // namespace cloud
