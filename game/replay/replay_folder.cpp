// Keeping replays: numbered files for the last games, one file per mode for the best.
#include "game/replay/replay_folder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/platform/storage/file_io.h"

namespace game::replay {

namespace {

namespace fs = std::filesystem;
// Saving encodes a replay once and writes those bytes up to twice: first as the mode's best, if it
// beats the file there, then under the next free number, after which the oldest numbered files go.
// No state is held between calls: the folder's listing gives the next number and the best file
// itself holds the score to beat. Reading settles the size first, then loads the bytes and leaves
// their format to decode.
constexpr const char* kPrefix = "game-";
constexpr const char* kSuffix = ".yrp";

// The numbers of the kept games' files, "game-000042.yrp" -> 42, lowest first.
std::vector<long long> keptGames(const std::string& folder) {
    std::vector<long long> numbers;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) continue;
        const char* first = name.data() + std::char_traits<char>::length(kPrefix);
        const char* last = name.data() + name.size() - std::char_traits<char>::length(kSuffix);
        long long n = 0;
        // The whole middle of the name must be a number: "game-12a.yrp" stops before last, and
        // "game-.yrp" has no digits, so both are passed over.
        if (auto [p, e] = std::from_chars(first, last, n); e == std::errc() && p == last && n >= 0)
            numbers.push_back(n);
    }
    // A directory is listed in no set order, while keepReplay takes the newest from the back and
    // removes from the front.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::string gamePath(const std::string& folder, long long n) {
    char name[40];
    std::snprintf(name, sizeof name, "%s%06lld%s", kPrefix, n, kSuffix);
    return folder + "/" + name;
}

// A game that was left never counts. A best file that is absent or cannot be decoded loses to any
// finished game, and an equal score keeps the older one.
bool betterThanBest(const std::string& best, const Replay& replay) {
    if (replay.outcome.end == EndReason::Left) return false;
    Replay kept;
    std::string ignored;
    return !readReplay(best, kept, ignored) || replay.outcome.score > kept.outcome.score;
}

}  // namespace

std::string bestReplayPath(const std::string& folder, LevelMode mode) {
    return folder + (mode == LevelMode::VivarIzozi ? "/best-dodoz-udozi" : "/best-zureza-zozezi") +
           kSuffix;
}

bool readReplay(const std::string& path, Replay& out, std::string& error) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path + ": " + ec.message();
        return false;
    }
    // Checked before the read, so that an oversized file is never loaded; exactly kMaxFileBytes
    // still passes.
    if (size > kMaxFileBytes) {
        error = "not a replay: " + path + " is larger than 8 MiB";
        return false;
    }
    std::string readError;
    const auto bytes = eng::readFile(path, &readError);
    if (!bytes) {
        error = "cannot read " + path + ": " + readError;
        return false;
    }
    return decode(*bytes, out, error);
}

bool keepReplay(const std::string& folder, const Replay& replay, std::string& error) {
    if (!eng::ensureDirectory(folder, &error)) return false;
    const std::string bytes = encode(replay);
    const std::string best = bestReplayPath(folder, replay.start.mode);
    if (betterThanBest(best, replay) && !eng::writeFileAtomic(best, bytes, &error)) return false;
    std::vector<long long> kept = keptGames(folder);
    // One past the highest number, not the count: with 5 to 14 kept, the next is 15.
    const long long next = kept.empty() ? 1 : kept.back() + 1;
    if (!eng::writeFileAtomic(gamePath(folder, next), bytes, &error)) return false;
    kept.push_back(next);
    std::error_code ec;
    // With 11 files only i = 0 passes (0 + 10 < 11). Adding to i avoids an unsigned wrap when
    // fewer than ten are kept. A failed removal is ignored, and the file is listed and tried again
    // at the next save.
    for (size_t i = 0; i + kKeptGames < kept.size(); ++i) fs::remove(gamePath(folder, kept[i]), ec);
    return true;
}

}  // namespace game::replay
