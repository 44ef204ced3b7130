// Finding players by name: every listed name folded (case and accents dropped, by Unicode's
// rules, in any script) and kept in order from each of its words, so that a prefix of the name
// or of any word in it is found by one binary search.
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

// `name` as it is compared when finding: compatibility forms decomposed, combining marks
// dropped, case folded in full ("Straße" and "STRASSE" fold alike), and every run of spaces,
// punctuation or control characters one space, with none at either end.
std::string foldedName(std::string_view name);

// The listed names of the ranked board, kept current from the store's change feed the way the
// board is: before every search it takes in what changed since (one indexed query).
class NameIndex {
  public:
    // Starts loading the names from the store at once, on a thread of its own.
    explicit NameIndex(Store& store);
    ~NameIndex();
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;

    // How a name matched what was sought, the closest first.
    enum class Kind { Whole, Start, Word };
    struct Match {
        std::string userId;
        Kind kind;
    };
    // Listed players whose folded name is `sought` folded, starts with it, or has a word that
    // does, at most `limit`: every whole match before any other, then in the order of the
    // names. Nothing when `sought` folds to nothing. Throws StoreUnavailable when the store
    // cannot be asked what changed, or while the names are still loading after a few seconds.
    std::vector<Match> find(std::string_view sought, std::size_t limit);

    // The bytes the index takes, roughly.
    std::size_t memoryBytes() const;

  private:
    // Where an entry's texts sit in the chunks: its user id, and its folded name (kNone while
    // not listed). A rename keeps the new name beside the old, which stays unused.
    struct Entry {
        std::uint32_t userId;
        std::uint32_t folded;
    };
    static constexpr std::uint32_t kNone = ~0u;
    // A place to find an entry from: its folded name from byte `from` (the start of a word).
    struct Key {
        std::uint32_t entry;
        std::uint32_t from;
    };
    std::uint32_t keep(std::string_view text);
    std::string_view textAt(std::uint32_t at) const;
    std::string_view folded(std::uint32_t entry) const;
    std::optional<std::uint32_t> entryOf(std::string_view userId) const;
    void remember(std::uint32_t entry);
    std::string_view rest(Key k) const;
    bool before(Key a, Key b) const;
    void catchUp();
    void apply(const Store::RankedChange& change, bool indexing);
    std::vector<Key> keysOf(std::uint32_t entry) const;
    std::vector<std::vector<Key>>::iterator blockOf(Key k);
    void insert(Key k);
    void erase(Key k);
    void buildKeys();

    Store& store_;

    std::mutex syncMutex_;  // one catch-up at a time
    std::int64_t seen_ = 0;
    bool built_ = false;  // the first load is in and its keys sorted

    std::mutex triedMutex_;
    bool tried_ = false;  // the loader has had its first go
    std::condition_variable loaded_;

    mutable std::shared_mutex mutex_;
    std::vector<Entry> entries_;
    // The texts, each length-prefixed, in chunks that are never moved.
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::uint32_t used_ = 0;                // bytes used in the last chunk
    std::vector<std::uint32_t> slots_;      // entries by user id: open addressing, kNone empty
    std::vector<std::vector<Key>> blocks_;  // every key in order, a few hundred a block

    std::thread loader_;  // last: it starts once everything above is there
};

}  // namespace cloud
