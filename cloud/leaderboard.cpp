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
constexpr std::uint32_t kEmpty = ~0u;
constexpr std::uint32_t kAbsent = ~0u;
constexpr std::int64_t kBatch = 100000;  // changes taken in per query
// The longest a read waits for another's catching up.
constexpr std::chrono::seconds kLongestWait{5};
// How soon a first load that the store refused is tried again, and how often the boards of
// the next day and week are looked after.
constexpr std::chrono::seconds kLoadAgain{1};
// How long before its period begins a board is made, and how long after it ends it is kept.
constexpr std::int64_t kMakeAhead = 120;
constexpr std::int64_t kKeptAfterEnd = 10;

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

// Rows in board order from position `offset`, the first of them at `firstRank`: a row with
// the score of the one before it shares its rank, any other is ranked by its position.
void shareTiedRanks(std::vector<Leaderboard::Row>& rows, std::int64_t offset,
                    std::int64_t firstRank) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].rank = i == 0                               ? firstRank
                       : rows[i].score == rows[i - 1].score ? rows[i - 1].rank
                                                            : offset + std::int64_t(i) + 1;
    }
}

// Room for the players still to come, so that the first of them does not move a whole array
// under the lock; only a sixteenth more, so that memory stays near the size.
template <class T>
void keepRoom(std::vector<T>& v) {
    v.reserve(v.size() + v.size() / 16 + 1024);
}

}  // namespace

Leaderboard::Leaderboard(Store& store, Clock clock)
    : store_(store), clock_(std::move(clock)), boards_{{RankedBoard{}, Ranking{}}}, loader_([this] {
          loadLoop();
      }) {}

Leaderboard::~Leaderboard() {
    {
        std::lock_guard lock(syncMutex_);
        stopping_ = true;
    }
    synced_.notify_all();
    loader_.join();
}

// The first load, tried again while the store cannot serve; then, once a second, the boards of
// the next day and week made shortly before they begin and the ended ones freed, so that the
// catching up that readers wait for at midnight neither fills nor frees a hundred megabytes.
void Leaderboard::loadLoop() {
    for (bool loading = true;;) {
        if (loading) {
            try {
                catchUp();
                loading = false;
            } catch (const std::exception&) {
                // the store cannot serve now; reads ask it themselves meanwhile
            }
        } else {
            makeAhead();
            std::map<RankedBoard, Ranking> freed;
            std::lock_guard lock(asideMutex_);
            freed.swap(gone_);
            // a board made for a period that ended without a ranking
            const std::int64_t now = clock_();
            std::erase_if(ahead_, [&](const auto& made) { return !current(made.first, now); });
        }
        std::unique_lock lock(syncMutex_);
        if (synced_.wait_for(lock, kLoadAgain, [&] { return stopping_; })) return;
    }
}

// An empty board for every player there is, with room for more.
Leaderboard::Ranking Leaderboard::emptyBoard(std::size_t players) {
    Ranking r;
    r.score.reserve(players + players / 16 + 1024);
    r.reached.reserve(r.score.capacity());
    r.score.assign(players, kAbsent);
    r.reached.assign(players, 0);
    return r;
}

void Leaderboard::makeAhead() {
    const std::int64_t now = clock_();
    for (const Period period : {Period::Day, Period::Week}) {
        const RankedBoard next{period, boardAt(period, now).start + periodSeconds(period)};
        if (next.start - now > kMakeAhead) continue;
        std::size_t players = 0;
        {
            std::shared_lock lock(mutex_);
            if (boards_.contains(next)) continue;
            players = idAt_.size();
        }
        {
            std::lock_guard lock(asideMutex_);
            if (ahead_.contains(next)) continue;
        }
        Ranking made = emptyBoard(players);
        std::lock_guard lock(asideMutex_);
        ahead_.emplace(next, std::move(made));
    }
}

std::string_view Leaderboard::userId(std::uint32_t p) const {
    const std::uint32_t at = idAt_[p];
    return getText(chunks_[at / kChunk].get() + at % kChunk);
}

bool Leaderboard::before(const Key& a, const Key& b) const {
    if (a.score != b.score) return a.score > b.score;
    if (a.reached != b.reached) return a.reached < b.reached;
    if (a.player == b.player) return false;
    if (b.player == kAbsent) return false;
    return a.player == kAbsent || userId(a.player) < userId(b.player);
}

// A new player, on no board yet.
std::uint32_t Leaderboard::addPlayer(std::string_view id) {
    const std::size_t bytes = id.size() + 2;
    if (chunks_.empty() || used_ + bytes > kChunk) {
        chunks_.push_back(std::make_unique<char[]>(kChunk));
        used_ = 0;
    }
    char* base = chunks_.back().get() + used_;
    const std::size_t n = putLength(base, id.size());
    std::memcpy(base + n, id.data(), id.size());
    const auto p = std::uint32_t(idAt_.size());
    idAt_.push_back(std::uint32_t((chunks_.size() - 1) * kChunk + used_));
    used_ += std::uint32_t(n + id.size());
    listed_.push_back(0);
    for (auto& [board, r] : boards_) {
        r.score.push_back(kAbsent);
        r.reached.push_back(0);
    }
    remember(p);
    return p;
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

void Leaderboard::remember(std::uint32_t p) {
    if (idAt_.size() * 3 > slots_.size() * 2) {
        std::vector<std::uint32_t> old(std::max<std::size_t>(1024, slots_.size() * 2), kEmpty);
        old.swap(slots_);
        for (std::uint32_t kept : old) {
            if (kept != kEmpty && kept != p) remember(kept);
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hashOf(userId(p)) & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = p;
}

std::pair<std::size_t, std::size_t> Leaderboard::locate(const Ranking& r, const Key& key) const {
    const auto last = std::partition_point(r.blocks.begin(), r.blocks.end(), [&](const auto& b) {
        return before(keyOf(r, b.back()), key);
    });
    const std::size_t block =
        std::min<std::size_t>(std::size_t(last - r.blocks.begin()), r.blocks.size() - 1);
    const std::vector<std::uint32_t>& b = r.blocks[block];
    const auto at = std::partition_point(b.begin(), b.end(),
                                         [&](std::uint32_t x) { return before(keyOf(r, x), key); });
    return {block, std::size_t(at - b.begin())};
}

std::int64_t Leaderboard::entriesBefore(const Ranking& r, const Key& key, bool listedOnly) const {
    if (r.blocks.empty()) return 0;
    const auto [block, at] = locate(r, key);
    if (!listedOnly) return prefix(r.counted, block) + std::int64_t(at);
    std::int64_t n = prefix(r.listedCounted, block);
    for (std::size_t i = 0; i < at; ++i) n += listed(r.blocks[block][i]);
    return n;
}

// The trees are Fenwick trees counted from 1, so block 2 lies at index 3. With five blocks, a
// change to it touches tree[3] and tree[4].
void Leaderboard::add(std::vector<std::int64_t>& tree, std::size_t block, std::int64_t n) {
    for (std::size_t i = block + 1; i < tree.size(); i += i & (~i + 1)) tree[i] += n;
}

std::int64_t Leaderboard::prefix(const std::vector<std::int64_t>& tree, std::size_t block) {
    std::int64_t sum = 0;
    for (std::size_t i = block; i > 0; i -= i & (~i + 1)) sum += tree[i];
    return sum;
}

void Leaderboard::recount(Ranking& r, const std::vector<std::uint8_t>& listed) {
    r.counted.assign(r.blocks.size() + 1, 0);
    r.listedCounted.assign(r.blocks.size() + 1, 0);
    for (std::size_t b = 0; b < r.blocks.size(); ++b) {
        std::int64_t shown = 0;
        for (std::uint32_t p : r.blocks[b]) shown += listed[p];
        add(r.counted, b, std::int64_t(r.blocks[b].size()));
        add(r.listedCounted, b, shown);
    }
}

void Leaderboard::insert(Ranking& r, std::uint32_t p) {
    if (r.blocks.empty()) {
        r.blocks.push_back({p});
        recount(r, listed_);
        return;
    }
    const auto [block, at] = locate(r, keyOf(r, p));
    std::vector<std::uint32_t>& b = r.blocks[block];
    b.insert(b.begin() + long(at), p);
    if (b.size() < 2 * kBlock) {
        add(r.counted, block, 1);
        add(r.listedCounted, block, listed(p));
        return;
    }
    std::vector<std::uint32_t> upper(b.begin() + long(kBlock), b.end());
    b.resize(kBlock);
    r.blocks.insert(r.blocks.begin() + long(block) + 1, std::move(upper));
    recount(r, listed_);
}

void Leaderboard::erase(Ranking& r, std::uint32_t p) {
    const auto [block, at] = locate(r, keyOf(r, p));
    std::vector<std::uint32_t>& b = r.blocks[block];
    b.erase(b.begin() + long(at));
    if (!b.empty()) {
        add(r.counted, block, -1);
        add(r.listedCounted, block, -std::int64_t(listed(p)));
        return;
    }
    r.blocks.erase(r.blocks.begin() + long(block));
    recount(r, listed_);
}

// A player listed or unlisted is counted again on every board they are on.
void Leaderboard::relist(std::uint32_t p, bool shown) {
    for (auto& [board, r] : boards_) {
        if (r.score[p] == kAbsent) continue;
        const std::size_t block = locate(r, keyOf(r, p)).first;
        add(r.listedCounted, block, shown ? 1 : -1);
    }
    listed_[p] = shown;
}

bool Leaderboard::current(const RankedBoard& board, std::int64_t now) const {
    return board.period == Period::All || board.start >= boardAt(board.period, now).start;
}

// A board stays in memory a few seconds after its period ends, for the reads that chose it just
// before: counting ten million entries in the store would take them most of a second.
bool Leaderboard::kept(const RankedBoard& board, std::int64_t now) const {
    return board.period == Period::All ||
           board.start + periodSeconds(board.period) + kKeptAfterEnd > now;
}

// The boards that changes begin, made before the lock is taken: at ten million players a board
// takes a hundred megabytes, which must not be filled while readers wait (the loading thread
// makes the next ones ahead, which are taken here when they are there). Only the thread that
// catches up changes the boards, so it may look at them unlocked.
void Leaderboard::prepareBoards(const std::vector<Store::RankedChange>& changes,
                                std::map<RankedBoard, Ranking>& made) {
    const std::int64_t now = clock_();
    for (const Store::RankedChange& c : changes) {
        if (boards_.contains(c.board) || made.contains(c.board) || !current(c.board, now)) {
            continue;
        }
        std::optional<Ranking> ready;
        {
            std::lock_guard lock(asideMutex_);
            if (auto it = ahead_.find(c.board); it != ahead_.end()) {
                ready = std::move(it->second);
                ahead_.erase(it);
            }
        }
        Ranking& r = made[c.board] = ready ? std::move(*ready) : emptyBoard(idAt_.size());
        r.score.resize(idAt_.size(), kAbsent);  // the players who came since it was made
        r.reached.resize(idAt_.size(), 0);
    }
}

void Leaderboard::apply(const std::vector<Store::RankedChange>& changes, bool loading,
                        std::map<RankedBoard, Ranking>& made) {
    std::unique_lock lock(mutex_);
    boards_.merge(made);
    for (const Store::RankedChange& c : changes) {
        const std::optional<std::uint32_t> known = find(c.userId);
        const std::uint32_t p = known ? *known : addPlayer(c.userId);
        if (listed(p) != c.listed) {
            if (loading) {
                listed_[p] = c.listed;
            } else {
                relist(p, c.listed);
            }
        }
        const auto it = boards_.find(c.board);
        if (it == boards_.end()) continue;  // a finished day or week: read from the store
        Ranking& r = it->second;
        const auto score = std::uint32_t(c.score);
        const auto reached = std::uint64_t(c.reached);
        const bool on = r.score[p] != kAbsent;
        if (on && r.score[p] == score && r.reached[p] == reached) continue;
        if (on && !loading) erase(r, p);
        r.score[p] = score;
        r.reached[p] = reached;
        if (!loading) insert(r, p);
    }
}

// The first load of a board: its entries sorted once and cut into blocks.
void Leaderboard::sortAll(Ranking& r) {
    std::vector<std::uint32_t> order;
    for (std::uint32_t p = 0; p < r.score.size(); ++p) {
        if (r.score[p] != kAbsent) order.push_back(p);
    }
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return before(keyOf(r, a), keyOf(r, b)); });
    for (std::size_t i = 0; i < order.size(); i += kBlock) {
        r.blocks.emplace_back(order.begin() + long(i),
                              order.begin() + long(std::min(order.size(), i + kBlock)));
    }
    recount(r, listed_);
    keepRoom(r.score);
    keepRoom(r.reached);
}

// A day or week that has ended leaves memory seconds after; its board is read from the store
// from then on. The board is taken out under the lock and freed by the loading thread.
void Leaderboard::rollOver() {
    const std::int64_t now = clock_();
    const auto ended = [&](const auto& board) { return !kept(board.first, now); };
    if (std::none_of(boards_.begin(), boards_.end(), ended)) return;
    std::map<RankedBoard, Ranking> gone;
    {
        std::unique_lock lock(mutex_);
        for (auto it = boards_.begin(); it != boards_.end();) {
            const auto next = std::next(it);
            if (ended(*it)) gone.insert(boards_.extract(it));
            it = next;
        }
    }
    std::lock_guard lock(asideMutex_);
    gone_.merge(gone);
}

void Leaderboard::catchUp() {
    std::unique_lock lock(syncMutex_);
    const std::uint64_t wanted = syncsBegun_ + 1;  // a query that begins after this call came
    while (syncsDone_ < wanted) {
        if (syncing_) {
            if (synced_.wait_for(lock, kLongestWait) == std::cv_status::timeout) {
                throw StoreUnavailable("the leaderboard is catching up; try again later");
            }
            continue;
        }
        syncing_ = true;
        const std::uint64_t mine = ++syncsBegun_;
        lock.unlock();
        try {
            const bool loading = !loaded();
            if (loading) firstLoad();
            std::vector<Store::RankedChange> changes;
            for (;;) {
                changes.clear();
                const std::int64_t last = store_.rankedSince(
                    seen_, kBatch, [&](const Store::RankedChange& c) { changes.push_back(c); });
                take(changes, loading);
                seen_ = last;
                if (std::int64_t(changes.size()) < kBatch - 2) break;
            }
            if (loading) {
                std::unique_lock sorting(mutex_);
                for (auto& [board, r] : boards_) sortAll(r);
                keepRoom(idAt_);
                keepRoom(listed_);
            }
            rollOver();
            if (loading) loaded_.store(true, std::memory_order_release);
        } catch (...) {
            lock.lock();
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

void Leaderboard::take(const std::vector<Store::RankedChange>& changes, bool loading) {
    std::map<RankedBoard, Ranking> made;
    prepareBoards(changes, made);
    apply(changes, loading, made);
}

// Every entry of the boards kept in memory (the next day's and week's too, for a server whose
// clock runs behind another's), read in the order of the store's keys, which is faster than
// the order of change by far; what changed meanwhile comes after, from the change feed.
void Leaderboard::firstLoad() {
    const std::int64_t last = store_.lastRankedChange();
    const std::int64_t now = clock_();
    std::vector<RankedBoard> kept = {RankedBoard{}};
    for (const Period period : {Period::Day, Period::Week}) {
        const RankedBoard current = boardAt(period, now);
        kept.push_back(current);
        kept.push_back({period, current.start + periodSeconds(period)});
    }
    std::vector<Store::RankedChange> changes;
    for (const RankedBoard& board : kept) {
        for (std::string after;;) {
            changes.clear();
            store_.boardEntries(board, after, kBatch,
                                [&](const Store::RankedChange& c) { changes.push_back(c); });
            take(changes, true);
            if (std::int64_t(changes.size()) < kBatch) break;
            after = changes.back().userId;
        }
    }
    seen_ = last;
}

Leaderboard::Page Leaderboard::read(const RankedBoard& board, std::int64_t offset,
                                    std::int64_t limit, std::string_view userId) {
    if (!loaded() || !kept(board, clock_())) return fromStore(board, offset, limit, userId);
    catchUp();
    Page page;
    {
        std::shared_lock lock(mutex_);
        const auto it = boards_.find(board);
        if (it == boards_.end() && !current(board, clock_())) {
            lock.unlock();
            return fromStore(board, offset, limit, userId);  // ended, and never in memory
        }
        page = fromMemory(it == boards_.end() ? nullptr : &it->second, offset, limit, userId);
    }
    addNames(page);
    return page;
}

// Under the lock; a board not in memory has no entries yet.
Leaderboard::Page Leaderboard::fromMemory(const Ranking* r, std::int64_t offset, std::int64_t limit,
                                          std::string_view userId) {
    Page page;
    if (!r) return page;
    page.listed = prefix(r->listedCounted, r->blocks.size());
    if (offset < page.listed && limit > 0) {
        // the block that holds the listed entry at `offset`
        std::size_t block = 0;
        std::int64_t skip = offset;
        for (std::size_t step = std::bit_floor(r->blocks.size()); step > 0; step /= 2) {
            if (block + step <= r->blocks.size() && r->listedCounted[block + step] <= skip) {
                block += step;
                skip -= r->listedCounted[block];
            }
        }
        for (; block < r->blocks.size() && std::int64_t(page.entries.size()) < limit; ++block) {
            for (std::uint32_t p : r->blocks[block]) {
                if (!listed(p)) continue;
                if (skip > 0) {
                    --skip;
                    continue;
                }
                page.entries.push_back({0, std::string(this->userId(p)), {}, r->score[p]});
                if (std::int64_t(page.entries.size()) == limit) break;
            }
        }
        if (!page.entries.empty()) {
            const auto top = std::uint32_t(page.entries.front().score);
            shareTiedRanks(page.entries, offset, 1 + entriesBefore(*r, {top, 0, kAbsent}, true));
        }
    }
    if (!userId.empty()) {
        const std::optional<std::uint32_t> p = find(userId);
        if (p && r->score[*p] != kAbsent) {
            const std::uint32_t score = r->score[*p];
            page.me = Row{
                1 + entriesBefore(*r, {score, 0, kAbsent}, false), std::string(userId), {}, score};
        }
    }
    return page;
}

Leaderboard::Page Leaderboard::fromStore(const RankedBoard& board, std::int64_t offset,
                                         std::int64_t limit, std::string_view userId) {
    Page page;
    page.listed = store_.boardCount(board, -1, true);
    if (offset < page.listed && limit > 0) {
        for (Store::BoardEntry& e : store_.boardPage(board, offset, limit)) {
            page.entries.push_back({0, std::move(e.userId), std::move(e.name), e.score});
        }
        if (!page.entries.empty()) {
            const std::int64_t top = page.entries.front().score;
            shareTiedRanks(page.entries, offset, 1 + store_.boardCount(board, top, true));
        }
    }
    if (!userId.empty()) {
        if (std::optional<Store::BoardEntry> e = store_.boardEntry(board, std::string(userId))) {
            page.me = Row{1 + store_.boardCount(board, e->score, false), std::move(e->userId),
                          std::move(e->name), e->score};
        }
    }
    return page;
}

std::optional<std::pair<std::int64_t, std::string>> Leaderboard::firstListed(
    const std::vector<std::string>& userIds) {
    std::optional<std::pair<std::int64_t, std::string>> best;
    const auto keep = [&](std::int64_t before, const std::string& id) {
        if (!best || before < best->first) best.emplace(before, id);
    };
    if (!loaded()) {
        for (const std::string& id : userIds) {
            if (const std::optional<Store::BoardEntry> e = store_.boardEntry({}, id)) {
                keep(store_.boardCount({}, e->score, true), id);
            }
        }
        return best;
    }
    catchUp();
    std::shared_lock lock(mutex_);
    const Ranking& all = boards_.at(RankedBoard{});
    for (const std::string& id : userIds) {
        const std::optional<std::uint32_t> p = find(id);
        if (!p || !listed(*p) || all.score[*p] == kAbsent) continue;
        keep(entriesBefore(all, keyOf(all, *p), true), id);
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

std::size_t Leaderboard::memoryBytes() const {
    std::shared_lock lock(mutex_);
    std::size_t bytes = idAt_.capacity() * sizeof(std::uint32_t) + listed_.capacity() +
                        chunks_.size() * kChunk + slots_.capacity() * sizeof(std::uint32_t);
    std::lock_guard aside(asideMutex_);
    for (const auto* boards : {&boards_, &ahead_, &gone_}) {
        for (const auto& [board, r] : *boards) {
            bytes += r.score.capacity() * sizeof(std::uint32_t) +
                     r.reached.capacity() * sizeof(std::uint64_t) +
                     (r.counted.capacity() + r.listedCounted.capacity()) * sizeof(std::int64_t);
            for (const auto& b : r.blocks) bytes += b.capacity() * sizeof(std::uint32_t) + sizeof b;
        }
    }
    return bytes;
}

}  // namespace cloud
