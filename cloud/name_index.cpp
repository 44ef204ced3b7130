// The folded names of the listed players, in sorted blocks of keys from the start of each word.
#include "cloud/name_index.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bit>
#include <chrono>

namespace cloud {
namespace {

// Changes asked of the store at once while loading.
constexpr std::int64_t kBatch = 100'000;
// Keys a block holds before it is split in two.
constexpr std::size_t kBlockKeys = 512;
// Bytes of a chunk of texts; a text is at most a length of two bytes and what it counts.
constexpr std::uint32_t kChunk = 1 << 20;
// How long a search waits for the first load before the page says the board is busy.
constexpr std::chrono::seconds kLoadWait{3};

// Besides white space and punctuation this takes in control and format characters, such as the
// zero-width joiner. Symbols like + are not punctuation to ICU and stay part of a word.
bool separates(UChar32 c) {
    return u_isUWhiteSpace(c) || u_ispunct(c) || u_iscntrl(c) || u_charType(c) == U_FORMAT_CHAR;
}

// Spacing combining marks are left out, so they are kept in names.
bool isMark(UChar32 c) {
    const std::int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

}  // namespace

// Gives the one form in which listed names and sought texts are compared: José-María becomes "jose
// maria". The result is empty when ICU fails or nothing but marks and separators was given; apply
// then treats the player as unlisted, and find returns no matches.
std::string foldedName(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), std::int32_t(name.size())));
    // Has to come before the loop: it splits é into e and a separate mark, which isMark can then
    // drop.
    icu::UnicodeString decomposed = nfkd->normalize(source, status);
    if (U_FAILURE(status)) return {};
    decomposed.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString kept;
    bool gap = false;
    for (std::int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        if (isMark(c)) continue;
        if (separates(c)) {
            gap = true;
            continue;
        }
        // A gap is written only once another character follows it, so there is no space at either
        // end and no double one. keysOf relies on this to take each space as the start of a word.
        if (gap && !kept.isEmpty()) kept.append(UChar(' '));
        gap = false;
        kept.append(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

// Loads on a thread of its own, so that construction does not wait for the store, which must
// outlive the index. tried_ is set after a failed load too: a search then stops waiting and runs
// catchUp itself, where the exception reaches its caller.
NameIndex::NameIndex(Store& store) : store_(store) {
    loader_ = std::thread([this] {
        try {
            catchUp();
        } catch (const std::exception&) {
            // the store is away: the first search loads what is left
        }
        std::lock_guard lock(triedMutex_);
        tried_ = true;
        loaded_.notify_all();
    });
}

NameIndex::~NameIndex() {
    // The thread works on the members, so it has to end before they are destroyed; a load still
    // running is waited for.
    loader_.join();
}

// Appends the text behind a two-byte length, low byte first, cut at 65535 bytes. The place
// returned is the chunk's number times kChunk plus the offset in it: offset 100 in chunk 2 is
// 2097252. Texts are not moved or freed while the index lives, so views of them stay valid, and a
// changed name leaves its old text behind.
std::uint32_t NameIndex::keep(std::string_view text) {
    const std::uint32_t size = std::uint32_t(std::min<std::size_t>(text.size(), 0xffff));
    // A text lies whole in one chunk, which textAt relies on; the unused end of the old chunk is
    // given up.
    if (chunks_.empty() || used_ + 2 + size > kChunk) {
        chunks_.push_back(std::make_unique<char[]>(kChunk));
        used_ = 0;
    }
    char* at = chunks_.back().get() + used_;
    at[0] = char(size & 0xff);
    at[1] = char(size >> 8);
    std::copy_n(text.data(), size, at + 2);
    const std::uint32_t place = std::uint32_t(chunks_.size() - 1) * kChunk + used_;
    used_ += 2 + size;
    return place;
}

std::string_view NameIndex::textAt(std::uint32_t at) const {
    const char* text = chunks_[at / kChunk].get() + at % kChunk;
    // Plain char may be signed, and a length byte above 127 would then widen to a huge number.
    const std::size_t size = std::size_t(static_cast<unsigned char>(text[0])) |
                             std::size_t(static_cast<unsigned char>(text[1])) << 8;
    return {text + 2, size};
}

std::string_view NameIndex::folded(std::uint32_t entry) const {
    const std::uint32_t at = entries_[entry].folded;
    return at == kNone ? std::string_view() : textAt(at);
}

std::optional<std::uint32_t> NameIndex::entryOf(std::string_view userId) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    // Probes from the hashed slot onwards, wrapping at the end. The first empty slot proves the id
    // absent, and there is one because remember keeps the table at most half full. The mask works
    // as a remainder because the size is a power of two.
    for (std::size_t i = std::hash<std::string_view>()(userId) & mask;; i = (i + 1) & mask) {
        const std::uint32_t e = slots_[i];
        if (e == kNone) return std::nullopt;
        if (textAt(entries_[e].userId) == userId) return e;
    }
}

// The entry must already be in entries_, because growing the table places every entry again from
// there, the new one included. With 64 slots the 33rd entry triggers this: 4 * 33 = 132 is rounded
// up to 256.
void NameIndex::remember(std::uint32_t entry) {
    const auto place = [this](std::uint32_t e) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = std::hash<std::string_view>()(textAt(entries_[e].userId)) & mask;
        while (slots_[i] != kNone) i = (i + 1) & mask;
        slots_[i] = e;
    };
    if (2 * entries_.size() <= slots_.size()) return place(entry);
    // at most half full, so that a look-up stops soon at an empty slot
    slots_.assign(std::bit_ceil(std::max<std::size_t>(64, 4 * entries_.size())), kNone);
    for (std::uint32_t e = 0; e < entries_.size(); ++e) place(e);
}

// A key holds no text, only an entry and an offset. For "ann lee" the two keys read "ann lee" and
// "lee".
std::string_view NameIndex::rest(Key k) const {
    return folded(k.entry).substr(k.from);
}

// Breaking ties by entry and offset gives keys with equal texts a fixed order, so erase can find
// exactly the one it is after.
bool NameIndex::before(Key a, Key b) const {
    const int order = rest(a).compare(rest(b));
    if (order != 0) return order < 0;
    return a.entry != b.entry ? a.entry < b.entry : a.from < b.from;
}

std::vector<NameIndex::Key> NameIndex::keysOf(std::uint32_t entry) const {
    const std::string_view name = folded(entry);
    std::vector<Key> keys;
    if (name.empty()) return keys;
    keys.push_back({entry, 0});
    for (std::size_t at = name.find(' '); at != name.npos; at = name.find(' ', at + 1)) {
        keys.push_back({entry, std::uint32_t(at + 1)});
    }
    return keys;
}

// Applies what the store has changed since seen_, batch by batch. syncMutex_ admits one caller at
// a time, while mutex_ is held only to apply a batch, so searches can read during the store call.
// If the store throws, seen_ still marks the last batch finished and the next call goes on from
// there.
void NameIndex::catchUp() {
    std::lock_guard sync(syncMutex_);
    // Until the first load is complete, apply leaves the blocks alone and buildKeys sorts all keys
    // at once at the end.
    const bool indexing = built_;
    for (;;) {
        std::vector<Store::RankedChange> batch;
        std::int64_t given = 0;
        const std::int64_t last =
            store_.rankedSince(seen_, kBatch, [&](const Store::RankedChange& r) {
                // Counts the changes skipped below as well, since the loop judges by what the
                // store gave whether more is to come.
                ++given;
                // names and listings are the player's own, whatever the board
                if (r.board.period == Period::All) batch.push_back(r);
            });
        {
            std::unique_lock lock(mutex_);
            for (const Store::RankedChange& r : batch) apply(r, indexing);
        }
        seen_ = last;
        if (given < kBatch - 2) break;
    }
    if (!built_) {
        std::unique_lock lock(mutex_);
        buildKeys();
        built_ = true;
    }
}

// Needs mutex_ held exclusively once others may search. An unlisted player gets an empty name and
// so loses the keys, but the entry stays, because slots and keys refer to entries by position.
void NameIndex::apply(const Store::RankedChange& change, bool indexing) {
    const std::optional<std::uint32_t> known = entryOf(change.userId);
    const std::uint32_t e = known.value_or(std::uint32_t(entries_.size()));
    if (!known) {
        entries_.push_back({keep(change.userId), kNone});
        remember(e);
    }
    const std::string name = change.listed ? foldedName(change.name) : std::string();
    // A change that leaves the folded name as it was, such as a new score, ends here without
    // touching the keys.
    if (name == folded(e)) return;
    if (indexing) {
        // The old keys must go before the name changes: keys are ordered by the text they read
        // through the entry, so afterwards the search for them would look in the wrong place.
        for (Key k : keysOf(e)) erase(k);
    }
    entries_[e].folded = name.empty() ? kNone : keep(name);
    if (indexing) {
        for (Key k : keysOf(e)) insert(k);
    }
}

void NameIndex::buildKeys() {
    std::vector<Key> all;
    for (std::uint32_t e = 0; e < entries_.size(); ++e) {
        for (Key k : keysOf(e)) all.push_back(k);
    }
    std::sort(all.begin(), all.end(), [this](Key a, Key b) { return before(a, b); });
    blocks_.clear();
    // Cuts the sorted keys into blocks of 512: 1200 keys give blocks of 512, 512 and 176.
    for (std::size_t i = 0; i < all.size(); i += kBlockKeys) {
        const std::size_t end = std::min(all.size(), i + kBlockKeys);
        blocks_.emplace_back(all.begin() + std::ptrdiff_t(i), all.begin() + std::ptrdiff_t(end));
    }
}

// Finds the first block whose last key is not before k, or the last block when k lies beyond them
// all. There must be at least one block, and none may be empty, since back() is read.
std::vector<std::vector<NameIndex::Key>>::iterator NameIndex::blockOf(Key k) {
    const auto block = std::partition_point(blocks_.begin(), blocks_.end(),
                                            [&](const auto& b) { return before(b.back(), k); });
    return block == blocks_.end() ? std::prev(block) : block;
}

void NameIndex::insert(Key k) {
    if (blocks_.empty()) {
        blocks_.push_back({k});
        return;
    }
    const auto block = blockOf(k);
    block->insert(std::partition_point(block->begin(), block->end(),
                                       [&](Key other) { return before(other, k); }),
                  k);
    // The split comes at 1025 keys: 512 stay and 513 move to a new block right after. Inserting
    // into blocks_ comes last because it invalidates the iterator block.
    if (block->size() > 2 * kBlockKeys) {
        std::vector<Key> upper(block->begin() + kBlockKeys, block->end());
        block->resize(kBlockKeys);
        blocks_.insert(std::next(block), std::move(upper));
    }
}

void NameIndex::erase(Key k) {
    if (blocks_.empty()) return;
    const auto block = blockOf(k);
    const auto at = std::partition_point(block->begin(), block->end(),
                                         [&](Key other) { return before(other, k); });
    if (at == block->end() || at->entry != k.entry || at->from != k.from) return;
    block->erase(at);
    // An empty block would break the searches, which read the last key of each block.
    if (block->empty()) blocks_.erase(block);
}

std::vector<NameIndex::Match> NameIndex::find(std::string_view sought, std::size_t limit) {
    const std::string q = foldedName(sought);
    if (q.empty()) return {};
    {
        std::unique_lock lock(triedMutex_);
        if (!loaded_.wait_for(lock, kLoadWait, [this] { return tried_; })) {
            throw StoreUnavailable("the names are still loading");
        }
    }
    // Brings in names changed since the last search. It must run before the shared lock is taken,
    // because it locks mutex_ exclusively and would otherwise wait for this very thread.
    catchUp();
    std::shared_lock lock(mutex_);
    std::vector<Match> out;
    // A player can match by several words but gets one row, which keeps the smallest Kind, the one
    // sorted first.
    const auto add = [&](std::uint32_t entry, Kind kind) {
        const std::string id(textAt(entries_[entry].userId));
        const auto same =
            std::find_if(out.begin(), out.end(), [&](const Match& m) { return m.userId == id; });
        if (same == out.end()) {
            out.push_back({id, kind});
        } else {
            same->kind = std::min(same->kind, kind);
        }
    };
    // Keys equal to `q` sort first: all of them are weighed (up to a few times the limit) so
    // that a whole match never loses its place to a word that merely ends the same way.
    const std::size_t weighed = 4 * limit;
    // Starts at the first key whose text is not below q. Texts beginning with q stand together
    // from there, so the first that does not ends the scan. With a limit of 10, keys equal to q
    // are taken until 40 players are held, longer ones only until 10.
    const auto scan = [&] {
        auto block = std::partition_point(blocks_.begin(), blocks_.end(),
                                          [&](const auto& b) { return rest(b.back()) < q; });
        for (; block != blocks_.end(); ++block) {
            for (auto k = std::partition_point(block->begin(), block->end(),
                                               [&](Key key) { return rest(key) < q; });
                 k != block->end(); ++k) {
                const std::string_view name = rest(*k);
                const bool exact = name.size() == q.size();
                if (!name.starts_with(q) || out.size() >= (exact ? weighed : limit)) return;
                // For "lee", the name "lee" is Whole, "lee ann" is Start, and "ann lee" is Word
                // although its key equals the sought text.
                add(k->entry, k->from > 0 ? Kind::Word : exact ? Kind::Whole : Kind::Start);
            }
        }
    };
    scan();
    // Being stable, the sort keeps players of the same kind in the order the scan met them; only
    // then is the list cut to the limit.
    std::stable_sort(out.begin(), out.end(),
                     [](const Match& a, const Match& b) { return a.kind < b.kind; });
    if (out.size() > limit) out.resize(limit);
    return out;
}

// Counts what is reserved rather than used: capacities, and each chunk at its full size.
std::size_t NameIndex::memoryBytes() const {
    std::shared_lock lock(mutex_);
    std::size_t bytes = entries_.capacity() * sizeof(Entry) + chunks_.size() * kChunk +
                        slots_.capacity() * sizeof(std::uint32_t);
    for (const auto& block : blocks_) bytes += block.capacity() * sizeof(Key);
    return bytes;
}

}  // namespace cloud
