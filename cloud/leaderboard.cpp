/*
 * Keeps the store's ranked players in memory, in order, and answers pages of them, one player's
 * rank and the best placed of several users. read and firstListed start with catchUp, which
 * fetches the changes after seen_ and hands them to apply; on the first load the ordering is left
 * to sortAll. An entry is an index into entries_, found by user id through slots_ and held in rank
 * order in blocks_. syncMutex_ settles who queries the store and mutex_ guards the board; neither
 * is held during a store query.
 */
#include "cloud/leaderboard.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <functional>

namespace cloud {
namespace {

// Blocks split when they reach twice this many entries.
constexpr std::size_t kBlock = 512;
constexpr std::uint32_t kChunk = 1u << 20;
// Marks a free slot in slots_, so no entry may have this number.
constexpr std::uint32_t kEmpty = ~0u;
constexpr std::int64_t kBatch = 100000;  // changes taken in per query
// The longest a read waits for another's catching up (the first load, mostly).
constexpr std::chrono::seconds kLongestWait{5};

// A length below 128 takes one byte, a longer one two.
std::size_t putLength(char* at, std::size_t n) {
    // The top bit of the first byte tells the two forms apart, which leaves 15 bits for a length,
    // at most 32,767. A length of 300 (0x12C) becomes 0x81 0x2C, and getText reads it back as 1 *
    // 256 + 44.
    if (n < 0x80) {
        at[0] = char(n);
        return 1;
    }
    at[0] = char(0x80 | (n >> 8));
    at[1] = char(n & 0xff);
    return 2;
}
std::string_view getText(const char* at) {
    const auto first = static_cast<unsigned char>(at[0]);
    if (first < 0x80) return {at + 1, first};
    return {at + 2, (std::size_t(first & 0x7f) << 8) | static_cast<unsigned char>(at[1])};
}

std::size_t hashOf(std::string_view id) {
    return std::hash<std::string_view>{}(id);
}

}  // namespace

// The first load runs on its own thread, so construction does not wait for the store. Reads that
// arrive meanwhile wait in catchUp.
Leaderboard::Leaderboard(Store& store)
    : store_(store), loader_([this] {
          try {
              catchUp();
          } catch (const std::exception&) {
              // the store cannot serve now: the first read loads the board instead
          }
      }) {}

Leaderboard::~Leaderboard() {
    // The thread works on this object's members, so it must end before they are destroyed.
    loader_.join();
}

std::string_view Leaderboard::userId(std::uint32_t e) const {
    // One number addresses all chunks: 1,048,676 is byte 100 of chunk 1.
    const std::uint32_t at = entries_[e].at;
    return getText(chunks_[at / kChunk].get() + at % kChunk);
}

// Higher scores come first and ties go by user id. As ids are unique, no two entries are equal,
// which lets locate find the exact place of an entry.
bool Leaderboard::before(std::uint32_t a, std::uint32_t b) const {
    const std::int64_t sa = score(a), sb = score(b);
    if (sa != sb) return sa > sb;
    return userId(a) < userId(b);
}

// Keeps a new entry's user id and answers where it is.
std::uint32_t Leaderboard::keepId(std::string_view id) {
    // Two bytes are the longest length prefix. An id that might not fit in the rest of the chunk
    // starts a new one, since userId answers a view of one unbroken piece.
    const std::size_t bytes = id.size() + 2;
    if (chunks_.empty() || used_ + bytes > kChunk) {
        chunks_.push_back(std::make_unique<char[]>(kChunk));
        used_ = 0;
    }
    char* base = chunks_.back().get() + used_;
    const std::size_t n = putLength(base, id.size());
    std::memcpy(base + n, id.data(), id.size());
    const auto at = std::uint32_t((chunks_.size() - 1) * kChunk + used_);
    used_ += std::uint32_t(n + id.size());
    return at;
}

std::optional<std::uint32_t> Leaderboard::find(std::string_view id) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    // Probes slot after slot until the id or a free slot turns up. It ends because remember keeps
    // at least a third of the slots free; the mask needs a table size that is a power of two.
    for (std::size_t i = hashOf(id) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == kEmpty) return std::nullopt;
        if (userId(slots_[i]) == id) return slots_[i];
    }
}

void Leaderboard::remember(std::uint32_t e) {
    // The new entry is already counted in entries_. The table doubles when more than two thirds
    // full: entry 683 takes it from 1,024 slots to 2,048, as 2,049 > 2,048. The nested calls see
    // the larger table and do not grow it again.
    if ((entries_.size()) * 3 > slots_.size() * 2) {
        std::vector<std::uint32_t> old(std::max<std::size_t>(1024, slots_.size() * 2), kEmpty);
        old.swap(slots_);
        for (std::uint32_t kept : old) {
            if (kept != kEmpty && kept != e) remember(kept);
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hashOf(userId(e)) & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = e;
}

// Finds the block and the position where an entry stands, or where it belongs if it is not in yet.
// There must be at least one block and no empty one, since the search looks at the last entry of
// blocks.
std::pair<std::size_t, std::size_t> Leaderboard::locate(std::uint32_t e) const {
    const auto last = std::partition_point(
        blocks_.begin(), blocks_.end(),
        [&](const std::vector<std::uint32_t>& b) { return before(b.back(), e); });
    // An entry that ranks after all others belongs at the end of the last block.
    const std::size_t block =
        std::min<std::size_t>(std::size_t(last - blocks_.begin()), blocks_.size() - 1);
    const std::vector<std::uint32_t>& b = blocks_[block];
    const auto at =
        std::partition_point(b.begin(), b.end(), [&](std::uint32_t x) { return before(x, e); });
    return {block, std::size_t(at - b.begin())};
}

// The trees are Fenwick trees counted from 1, so block 2 lies at index 3. With five blocks, a
// change to it touches tree[3] and tree[4].
void Leaderboard::add(std::vector<std::int64_t>& tree, std::size_t block, std::int64_t n) {
    for (std::size_t i = block + 1; i < tree.size(); i += i & (~i + 1)) tree[i] += n;
}

// Sums the blocks before `block`, without itself: for 3 it adds tree[3] and tree[2], which cover
// blocks 0 to 2.
std::int64_t Leaderboard::prefix(const std::vector<std::int64_t>& tree, std::size_t block) const {
    std::int64_t sum = 0;
    for (std::size_t i = block; i > 0; i -= i & (~i + 1)) sum += tree[i];
    return sum;
}

// Needed whenever a block is added or removed, as the blocks behind it change their index and
// single steps in the trees no longer fit. It visits all entries, so insert and erase avoid it
// while the blocks stay the same.
void Leaderboard::recount() {
    counted_.assign(blocks_.size() + 1, 0);
    listedCounted_.assign(blocks_.size() + 1, 0);
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        std::int64_t shown = 0;
        for (std::uint32_t e : blocks_[b]) shown += listed(e);
        add(counted_, b, std::int64_t(blocks_[b].size()));
        add(listedCounted_, b, shown);
    }
}

void Leaderboard::insert(std::uint32_t e) {
    if (blocks_.empty()) {
        blocks_.push_back({e});
        recount();
        return;
    }
    const auto [block, at] = locate(e);
    std::vector<std::uint32_t>& b = blocks_[block];
    b.insert(b.begin() + long(at), e);
    if (b.size() < 2 * kBlock) {
        add(counted_, block, 1);
        add(listedCounted_, block, listed(e));
        return;
    }
    // At 1,024 entries the block is cut into two of 512.
    std::vector<std::uint32_t> upper(b.begin() + long(kBlock), b.end());
    b.resize(kBlock);
    blocks_.insert(blocks_.begin() + long(block) + 1, std::move(upper));
    recount();
}

void Leaderboard::erase(std::uint32_t e) {
    const auto [block, at] = locate(e);
    std::vector<std::uint32_t>& b = blocks_[block];
    b.erase(b.begin() + long(at));
    if (!b.empty()) {
        add(counted_, block, -1);
        add(listedCounted_, block, -std::int64_t(listed(e)));
        return;
    }
    // An empty block has no last entry for locate to compare with, so it has to go.
    blocks_.erase(blocks_.begin() + long(block));
    recount();
}

void Leaderboard::apply(const std::vector<Store::Ranked>& changes, bool loading) {
    std::unique_lock lock(mutex_);
    for (const Store::Ranked& r : changes) {
        const std::optional<std::uint32_t> known = find(r.userId);
        // The score takes the low 31 bits and the listed flag the top one, so a score must fit in
        // 31 bits.
        const std::uint32_t scoreAndListed = std::uint32_t(r.score) | (r.listed ? 1u << 31 : 0u);
        if (known) {
            // The entry must leave its block while it still has its old score and flag: locate
            // searches by the score, and erase takes the flag off the listed count.
            if (!loading) erase(*known);
            entries_[*known].scoreAndListed = scoreAndListed;
            if (!loading) insert(*known);
            continue;
        }
        const auto e = std::uint32_t(entries_.size());
        entries_.push_back({keepId(r.userId), scoreAndListed});
        remember(e);
        if (!loading) insert(e);
    }
}

// The first load: every entry sorted once and cut into blocks.
void Leaderboard::sortAll() {
    std::unique_lock lock(mutex_);
    std::vector<std::uint32_t> order(entries_.size());
    for (std::uint32_t e = 0; e < order.size(); ++e) order[e] = e;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
    // 1,200 entries become blocks of 512, 512 and 176. Only the order is sorted; entries_ stays as
    // it is, because slots_ refers to entries by index.
    for (std::size_t i = 0; i < order.size(); i += kBlock) {
        blocks_.emplace_back(order.begin() + long(i),
                             order.begin() + long(std::min(order.size(), i + kBlock)));
    }
    recount();
    // Room for the players still to come, so that the first of them does not move the whole
    // table under the lock; only a sixteenth more, so that its memory stays near its size.
    std::vector<Entry> sized;
    sized.reserve(entries_.size() + entries_.size() / 16 + 1024);
    sized.assign(entries_.begin(), entries_.end());
    entries_.swap(sized);
}

void Leaderboard::catchUp() {
    std::unique_lock lock(syncMutex_);
    // A query already running may have missed a change made just before this call, so it does not
    // count. If query 7 is running, the caller needs 8; when 7 ends, one waiter begins 8 and the
    // others waiting for 8 share it.
    const std::uint64_t wanted = syncsBegun_ + 1;  // a query that begins after this call came
    while (syncsDone_ < wanted) {
        if (syncing_) {
            if (synced_.wait_for(lock, kLongestWait) == std::cv_status::timeout) {
                throw StoreUnavailable("the leaderboard is loading; try again later");
            }
            continue;
        }
        // While this is set, no other thread touches loaded_ and seen_, so they can be used with
        // the lock released.
        syncing_ = true;
        const std::uint64_t mine = ++syncsBegun_;
        lock.unlock();
        try {
            const bool loading = !loaded_;
            std::vector<Store::Ranked> changes;
            for (;;) {
                changes.clear();
                const std::int64_t last = store_.rankedSince(
                    seen_, kBatch, [&](const Store::Ranked& r) { changes.push_back(r); });
                apply(changes, loading);
                // Moved on only after the batch is applied. A first load that fails midway
                // therefore resumes here, with loaded_ still false.
                seen_ = last;
                // A batch that is not full was the last.
                if (std::int64_t(changes.size()) < kBatch) break;
            }
            if (loading) {
                sortAll();
                loaded_ = true;
            }
        } catch (...) {
            lock.lock();
            // syncsDone_ stays behind, so a waiter that wakes now runs a query of its own instead
            // of taking this one as done.
            syncing_ = false;
            synced_.notify_all();
            throw;
        }
        lock.lock();
        syncing_ = false;
        syncsDone_ = mine;
        synced_.notify_all();
    }
}

Leaderboard::Row Leaderboard::row(std::uint32_t e, std::int64_t rank) const {
    return {rank, std::string(userId(e)), {}, score(e)};
}

Leaderboard::Page Leaderboard::read(std::int64_t offset, std::int64_t limit,
                                    std::string_view userId) {
    catchUp();
    Page page;
    {
        std::shared_lock lock(mutex_);
        page.listed = prefix(listedCounted_, blocks_.size());
        if (offset < page.listed && limit > 0) {
            // the block that holds the listed entry at `offset`
            std::size_t block = 0;
            std::int64_t skip = offset;
            // Walks down the tree in halving steps to pass whole blocks. With 300, 200 and 400
            // listed entries and offset 520, step 2 passes the first 500 and step 1 would pass 400
            // more than the 20 left, so the page starts in block 2 after 20 listed entries.
            for (std::size_t step = std::bit_floor(blocks_.size()); step > 0; step /= 2) {
                if (block + step <= blocks_.size() && listedCounted_[block + step] <= skip) {
                    block += step;
                    skip -= listedCounted_[block];
                }
            }
            std::int64_t rank = offset + 1;
            for (; block < blocks_.size() && std::int64_t(page.entries.size()) < limit; ++block) {
                for (std::uint32_t e : blocks_[block]) {
                    if (!listed(e)) continue;
                    if (skip > 0) {
                        --skip;
                        continue;
                    }
                    page.entries.push_back(row(e, rank++));
                    if (std::int64_t(page.entries.size()) == limit) break;
                }
            }
        }
        if (!userId.empty()) {
            if (const std::optional<std::uint32_t> e = find(userId)) {
                const auto [block, at] = locate(*e);
                // This rank counts unlisted players too, while the ranks of the page count listed
                // ones, so the two can differ for the same player.
                page.me = row(*e, prefix(counted_, block) + std::int64_t(at) + 1);
            }
        }
    }
    // Names come from the store, so they are fetched after the lock is released and changes to the
    // board need not wait.
    addNames(page);
    return page;
}

// Answers how many listed entries stand ahead of the best placed user, so 0 is the top, together
// with that user's id. Unknown and unlisted users are passed over; if none is left the answer is
// empty.
std::optional<std::pair<std::int64_t, std::string>> Leaderboard::firstListed(
    const std::vector<std::string>& userIds) {
    catchUp();
    std::shared_lock lock(mutex_);
    std::optional<std::pair<std::int64_t, std::string>> best;
    for (const std::string& id : userIds) {
        const std::optional<std::uint32_t> e = find(id);
        if (!e || !listed(*e)) continue;
        const auto [block, at] = locate(*e);
        std::int64_t before = prefix(listedCounted_, block);
        for (std::size_t i = 0; i < at; ++i) before += listed(blocks_[block][i]);
        if (!best || before < best->first) best.emplace(before, id);
    }
    return best;
}

// Names are matched to ids by position, with the player's own id last, even when the page already
// holds it.
void Leaderboard::addNames(Page& page) {
    std::vector<std::string> ids;
    for (const Row& r : page.entries) ids.push_back(r.userId);
    if (page.me) ids.push_back(page.me->userId);
    if (ids.empty()) return;
    std::vector<std::string> names = store_.rankedNames(ids);
    for (size_t i = 0; i < page.entries.size(); ++i) page.entries[i].name = std::move(names[i]);
    if (page.me) page.me->name = std::move(names.back());
}

// Counts capacities and whole chunks, since room held for growth takes memory as well.
std::size_t Leaderboard::memoryBytes() const {
    std::shared_lock lock(mutex_);
    std::size_t bytes = entries_.capacity() * sizeof(Entry) + chunks_.size() * kChunk +
                        slots_.capacity() * sizeof(std::uint32_t) +
                        (counted_.capacity() + listedCounted_.capacity()) * sizeof(std::int64_t);
    for (const auto& b : blocks_) bytes += b.capacity() * sizeof(std::uint32_t) + sizeof b;
    return bytes;
}

}  // namespace cloud
