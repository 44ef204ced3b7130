/*
 * Renames a file to a time-stamped name beside it, then deletes the oldest such copies. The
 * stamp's fixed-width digits carry the order: sorting the names as text sorts them by age, so no
 * file times are read.
 */
#include "engine/platform/storage/kept_aside.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace eng {

namespace {

namespace fs = std::filesystem;

std::string timeStamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long micros = long(duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    // Zero padding keeps text order equal to time order: 42 microseconds gives .000042, which
    // sorts before .000107.
    std::snprintf(text + n, sizeof text - n, ".%06ld", micros);
    return text;
}

std::string moveAside(const std::string& file, std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string bad = file + "." + timeStamp() + ".bad";
        // A taken name is refused in the same step as the rename, so no earlier check can go
        // stale; the next attempt then draws a new stamp.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0)
            return bad;
        if (errno != EEXIST) break;
    }
    error = std::error_code(errno, std::generic_category()).message();
    return {};
}

void forgetOldest(const std::string& file, int keep) {
    const fs::path path(file);
    const std::string prefix = path.filename().string() + ".";
    std::vector<fs::path> kept;
    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".bad")) kept.push_back(it->path());
    }
    std::sort(kept.begin(), kept.end());
    // With keep 5 and 7 copies, i = 0 and 1 go. A keep below 1 counts as 1, sparing the newest
    // copy.
    for (size_t i = 0; i + size_t(std::max(keep, 1)) < kept.size(); ++i) fs::remove(kept[i], ec);
}

}  // namespace

std::string keepAside(const std::string& file, int keep, std::string& error) {
    const std::string bad = moveAside(file, error);
    if (!bad.empty()) forgetOldest(file, keep);
    return bad;
}

}  // namespace eng
