// The leaderboard node's reader on any bytes in any pieces: no crash, the same board however
// the text is cut, and nothing read that is not JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "wire/score_board.h"

namespace {

bool same(const wire::ScoreFields& a, const wire::ScoreFields& b) {
    return a.userID() == b.userID() && a.username() == b.username() &&
           a.highscore() == b.highscore() && a.postData() == b.postData();
}

}  // namespace

// The first byte sets the size of the pieces the rest comes in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = size_t(data[0] % 17) + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::optional<wire::ScoreBoard> whole = wire::parseScoreBoard(text);
    wire::ScoreBoardReader reader;
    bool refused = false;
    for (size_t at = 0; at < text.size() && !refused; at += piece)
        refused = !reader.read(text.substr(at, piece));
    const std::optional<wire::ScoreBoard> pieces = refused ? std::nullopt : reader.finish();
    if (whole.has_value() != pieces.has_value()) std::abort();
    if (!whole) return 0;
    if (!nlohmann::json::accept(text)) std::abort();  // read, yet no JSON
    if (whole->node != pieces->node || whole->children.size() != pieces->children.size())
        std::abort();
    for (size_t i = 0; i < whole->children.size(); ++i)
        if (!same(whole->children[i], pieces->children[i])) std::abort();
    return 0;
}
