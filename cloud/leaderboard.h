// The ranked leaderboards: the all-time board and the boards of the current day and week, every
// entry in memory in board order, with counts that find a page or a player's rank in
// logarithmic time, kept current from the store's change feed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cloud/clock.h"
#include "cloud/store.h"

namespace cloud {

// A board's order: higher scores first, equal scores in the order they were reached. Equal
// scores share a rank (1, 1, 3).
//
// Players (their user ids and listings) are kept once for all boards. On each board, entries
// sit in blocks of a few hundred, each block sorted; a Fenwick tree over the blocks counts
// entries and listed entries, so the position of an entry or of the k-th listed entry costs two
// binary searches and a walk of one block. Several servers on one database each keep their own
// copy: before every read the copy takes in what changed in the store since (one indexed
// query), so a score ranked through any server is on the next read of every other.
//
// A finished day or week is read from the store itself, and so is every board while the first
// load runs: a server answers from its first second, however many players there are.
class Leaderboard {
  public:
    // Starts loading the boards from the store at once, on a thread of its own: ten million
    // entries take many seconds, and the server serves everything meanwhile.
    Leaderboard(Store& store, Clock clock);
    ~Leaderboard();
    Leaderboard(const Leaderboard&) = delete;
    Leaderboard& operator=(const Leaderboard&) = delete;

    struct Row {
        std::int64_t rank;  // among listed entries for a page; among all entries for `me`
        std::string userId;
        std::string name;
        std::int64_t score;
    };
    struct Page {
        std::vector<Row> entries;
        std::int64_t listed = 0;  // listed entries in all
        std::optional<Row> me;
    };
    // Listed entries of `board` from `offset` (0: the top), at most `limit`, and the entry of
    // `userId` (when not empty) with its rank among all entries. Throws StoreUnavailable when
    // the store cannot be asked.
    Page read(const RankedBoard& board, std::int64_t offset, std::int64_t limit,
              std::string_view userId);

    // How many listed entries stand before the best placed listed entry of `userIds` on the
    // all-time board (its page's offset), with that entry's user id; nothing when none of them
    // is listed. While the first load runs: how many listed entries have a higher score.
    std::optional<std::pair<std::int64_t, std::string>> firstListed(
        const std::vector<std::string>& userIds);

    // True once the boards are in memory.
    bool loaded() const { return loaded_.load(std::memory_order_acquire); }

    // The bytes the index takes.
    std::size_t memoryBytes() const;

    // Listed entries a page holds at most.
    static constexpr std::int64_t kMaxLimit = 100;

  private:
    // One board: each player's entry on it, and its players in board order.
    struct Ranking {
        std::vector<std::uint32_t> score;  // by player; kAbsent when not on the board
        std::vector<std::uint64_t> reached;
        std::vector<std::vector<std::uint32_t>> blocks;
        std::vector<std::int64_t> counted, listedCounted;  // Fenwick trees over the blocks
    };
    // A place in a board's order: a player's entry, or one sought before every entry of a
    // score (`player` kAbsent, `reached` 0).
    struct Key {
        std::uint32_t score;
        std::uint64_t reached;
        std::uint32_t player;
    };

    void loadLoop();
    void catchUp();
    void firstLoad();
    void take(const std::vector<Store::RankedChange>& changes, bool loading);
    void apply(const std::vector<Store::RankedChange>& changes, bool loading,
               std::map<RankedBoard, Ranking>& made);
    void prepareBoards(const std::vector<Store::RankedChange>& changes,
                       std::map<RankedBoard, Ranking>& made);
    void rollOver();
    void makeAhead();
    static Ranking emptyBoard(std::size_t players);
    void sortAll(Ranking& r);
    bool current(const RankedBoard& board, std::int64_t now) const;
    bool kept(const RankedBoard& board, std::int64_t now) const;
    Page fromStore(const RankedBoard& board, std::int64_t offset, std::int64_t limit,
                   std::string_view userId);
    Page fromMemory(const Ranking* r, std::int64_t offset, std::int64_t limit,
                    std::string_view userId);

    std::string_view userId(std::uint32_t p) const;
    bool listed(std::uint32_t p) const { return listed_[p] != 0; }
    static Key keyOf(const Ranking& r, std::uint32_t p) { return {r.score[p], r.reached[p], p}; }
    bool before(const Key& a, const Key& b) const;
    std::uint32_t addPlayer(std::string_view userId);
    std::optional<std::uint32_t> find(std::string_view userId) const;
    void remember(std::uint32_t p);
    // The block a key belongs in, and the first place in it not before the key.
    std::pair<std::size_t, std::size_t> locate(const Ranking& r, const Key& key) const;
    std::int64_t entriesBefore(const Ranking& r, const Key& key, bool listedOnly) const;
    void insert(Ranking& r, std::uint32_t p);
    void erase(Ranking& r, std::uint32_t p);
    void relist(std::uint32_t p, bool listed);
    static void recount(Ranking& r, const std::vector<std::uint8_t>& listed);
    static void add(std::vector<std::int64_t>& tree, std::size_t block, std::int64_t n);
    static std::int64_t prefix(const std::vector<std::int64_t>& tree, std::size_t block);
    void addNames(Page& page);

    Store& store_;
    const Clock clock_;

    // Catching up: one query at a time; a reader waits for one that began after it came.
    std::mutex syncMutex_;
    std::uint64_t syncsBegun_ = 0, syncsDone_ = 0;
    bool syncing_ = false;
    std::condition_variable_any synced_;
    std::int64_t seen_ = 0;  // the last change taken in
    std::atomic<bool> loaded_{false};
    bool stopping_ = false;  // under syncMutex_

    mutable std::shared_mutex mutex_;
    std::vector<std::uint32_t> idAt_;   // each player's user id, where it sits in the chunks
    std::vector<std::uint8_t> listed_;  // each player's listing
    // The user ids, length-prefixed, in chunks that are never moved.
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::uint32_t used_ = 0;            // bytes used in the last chunk
    std::vector<std::uint32_t> slots_;  // players by user id: open addressing, ~0u empty
    // The all-time board and the day and week boards not yet finished.
    std::map<RankedBoard, Ranking> boards_;
    // Boards made before their period begins, and ended ones still to be freed.
    mutable std::mutex asideMutex_;
    std::map<RankedBoard, Ranking> ahead_, gone_;

    std::thread loader_;  // last: it starts once everything above is there
};

}  // namespace cloud
