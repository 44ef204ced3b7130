// The starts a game of this version can have.
#include "wire/start_rules.h"

namespace wire {

const char* gameVersion() {
    return YUMBLER_VERSION;
}

namespace {

// The drop interval a game starts with is the program's first one or the one the last release
// of the game before it set, at whatever difficulty that game was played.
bool intervalOfSomePace(float minTime, float maxTime) {
    const auto is = [&](const Pace& p) { return p.minTime == minTime && p.maxTime == maxTime; };
    for (const Pace& p : {kFirstInterval, kEasyPace, kNormalPace, kHardPace, kVeryHardPace})
        if (is(p)) return true;
    for (const GradualRow& row : kGradualPaces)
        if (is(row.pace)) return true;
    return false;
}

}  // namespace

std::string refusedStart(const replay::Start& s) {
    if (s.gameVersion != gameVersion())
        return "the game was played on version " + s.gameVersion +
               ", which this cloud does not play";
    if (s.yumblerFruits >= kItemBounds.yumblerFruits ||
        s.cruncherFruits >= kItemBounds.cruncherFruits ||
        s.luckyAmulets >= kItemBounds.luckyAmulets)
        return "the game started with more items than the shop lets a player hold";
    if (s.mode == replay::kRankedMode && s.difficulty != replay::kGradual)
        return "Zureza Zozezi is only played at its own difficulty";
    if (s.scoreLevel != 0 || s.bands != 1)
        return "the game did not start at a new game's score level";
    if (!intervalOfSomePace(s.minTime, s.maxTime))
        return "the game started with a drop interval no game can have";
    if (s.timeScale != 1) return "the game did not start at normal speed";
    return {};
}

}  // namespace wire
