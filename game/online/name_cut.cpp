// The leaderboard's cut of a name to what its rows show.
#include "game/online/name_cut.h"

#include "wire/names.h"

namespace game {

std::string cutToUtf16Units(std::string_view text, size_t units) {
    size_t used = 0, end = 0;
    while (end < text.size()) {
        const wire::Utf8Char c = wire::utf8At(text, end);
        const size_t cost = c.bytes == 4 ? 2 : 1;
        if (used + cost > units) break;
        used += cost;
        end += c.bytes;
    }
    return std::string(text.substr(0, end));
}

}  // namespace game
