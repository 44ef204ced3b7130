// The leaderboard read: every player's score record, logged as read and ordered by score.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/online/player_score.h"
#include "wire/score_board.h"

namespace game {

// What the leaderboard reads of the "ff_highscore" node. The entries of the reads since
// `restart` gather: a read adds its entries to those of the reads that ended before it.
//
// A large board is handled on a worker (logging each entry, building and sorting the entries
// of a million players takes longer than many frames); `sorted()` runs there and touches
// nothing but its arguments, so the frame thread only swaps the result in.
class LeaderboardRead {
  public:
    using Entries = std::shared_ptr<const std::vector<PlayerScore>>;

    // The entries gathered so far, every entry ordered by score, highest first (equal scores
    // in the order read), and the places in that order that the screen shows for `reader`:
    // the reader's own entries and the first listed ones, so that no frame walks them all.
    // The entries are kept in that order alone: a later read adds its own and sorts them all
    // again, and a stable sort by score leaves equal scores in the order read either way.
    struct Sorted {
        Entries gathered;
        std::string reader;
        std::vector<size_t> shown;
    };

    // Starts gathering afresh; the entries gathered before are the caller's to let go of (a
    // million of them take many frames to free).
    [[nodiscard]] Entries restart() { return std::exchange(gathered_, empty()); }
    const Entries& gathered() const { return gathered_; }
    [[nodiscard]] Entries keep(Entries gathered) {
        return std::exchange(gathered_, std::move(gathered));
    }
    static Entries empty() { return std::make_shared<const std::vector<PlayerScore>>(); }

    // Adds the board's entries to `earlier` in the order read, logging each, and orders them
    // all. A child that is not a whole score record stops the handling there: nothing is
    // answered and the read never ends. The board's children are let go of as their entries
    // are made, so the two are never held whole at once. Safe on any thread.
    static std::optional<Sorted> sorted(const Entries& earlier, wire::ScoreBoard board,
                                        std::string reader);

    // Listed rows the screen shows at most.
    static constexpr int kMaxRows = 20;

    // Boards with more children than this are handled on a worker.
    static constexpr size_t kInFrameEntries = 2000;

  private:
    Entries gathered_ = empty();
};

}  // namespace game
