// The ranked leaderboard: every ranked entry in memory in board order, with counts that find a
// page or a player's rank in logarithmic time, kept current from the store's change feed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cloud/store.h"

namespace cloud {

// The board's order, the same as the game's read of the whole "ff_highscore" node: higher
// scores first, equal scores in byte order of the user ids (the order that node lists them).
//
// Entries sit in blocks of a few hundred, each block sorted; a Fenwick tree over the blocks
// counts entries and listed entries, so the position of an entry or of the k-th listed entry
// costs two binary searches and a walk of one block. Several servers on one database each keep
// their own copy: before every read the copy takes in what changed in the store since (one
// indexed query), so a score ranked through any server is on the next read of every other.
class Leaderboard {
  public:
    // Starts loading the board from the store at once, on a thread of its own: ten million
    // entries take most of a minute, and the server serves everything else meanwhile.
    explicit Leaderboard(Store& store);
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
    // Listed entries from `offset` (0: the top), at most `limit`, and the entry of `userId`
    // (when not empty) with its rank among all entries. Throws StoreUnavailable when the store
    // cannot be asked what changed, or while the board is still loading after a few seconds.
    Page read(std::int64_t offset, std::int64_t limit, std::string_view userId);

    // How many listed entries stand before the best placed listed entry of `userIds` (its
    // page's offset), with that entry's user id; nothing when none of them is listed.
    std::optional<std::pair<std::int64_t, std::string>> firstListed(
        const std::vector<std::string>& userIds);

    // The bytes the index takes.
    std::size_t memoryBytes() const;

    // Listed entries a page holds at most.
    static constexpr std::int64_t kMaxLimit = 100;

  private:
    void catchUp();
    void apply(const std::vector<Store::Ranked>& changes, bool loading);
    void sortAll();

    // One entry: where its user id sits in the chunks, its score and whether it is listed. Names
    // stay in the store: a page asks it for the few it shows.
    struct Entry {
        std::uint32_t at;
        std::uint32_t scoreAndListed;  // score in the low 31 bits, listed in the top bit
    };
    std::string_view userId(std::uint32_t e) const;
    std::int64_t score(std::uint32_t e) const { return entries_[e].scoreAndListed & 0x7fffffffu; }
    bool listed(std::uint32_t e) const { return (entries_[e].scoreAndListed >> 31) != 0; }
    bool before(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t keepId(std::string_view userId);
    std::optional<std::uint32_t> find(std::string_view userId) const;
    void remember(std::uint32_t e);
    // The block an entry belongs in, and the entry's place in it.
    std::pair<std::size_t, std::size_t> locate(std::uint32_t e) const;
    void insert(std::uint32_t e);
    void erase(std::uint32_t e);
    void recount();
    void add(std::vector<std::int64_t>& tree, std::size_t block, std::int64_t n);
    std::int64_t prefix(const std::vector<std::int64_t>& tree, std::size_t block) const;
    Row row(std::uint32_t e, std::int64_t rank) const;
    void addNames(Page& page);

    Store& store_;

    // Catching up: one query at a time; a reader waits for one that began after it came.
    std::mutex syncMutex_;
    std::uint64_t syncsBegun_ = 0, syncsDone_ = 0;
    bool syncing_ = false;
    std::condition_variable_any synced_;
    std::int64_t seen_ = 0;  // the last change taken in
    bool loaded_ = false;    // the first load has been sorted

    mutable std::shared_mutex mutex_;
    std::vector<Entry> entries_;
    // Each entry's user id, length-prefixed, in chunks that are never moved.
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::uint32_t used_ = 0;            // bytes used in the last chunk
    std::vector<std::uint32_t> slots_;  // entries by user id: open addressing, ~0u empty
    std::vector<std::vector<std::uint32_t>> blocks_;
    std::vector<std::int64_t> counted_, listedCounted_;  // Fenwick trees over the blocks

    std::thread loader_;  // last: it starts once everything above is there
};

}  // namespace cloud
