#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cloud {

// Everything the cloud keeps lives behind this interface, so that one server can keep it in a
// SQLite file and several servers can share one database. Every call is atomic and durable:
// when it returns, what it wrote survives a crash; when it throws, it wrote nothing.
// Secrets (device secrets, auth codes, refresh tokens) reach the store only as hashes.
//
// The JSON tree is kept one row per child of a top-level node ("ff_highscore"/{uid}), holding
// that child's whole subtree as compact JSON, so a read of a whole top-level node is one
// ordered scan.
// The periods a leaderboard covers: all time, a day (UTC) and an ISO week (from Monday
// 00:00 UTC).
enum class Period : std::uint8_t { All = 0, Day = 1, Week = 2 };

struct RankedBoard {
    Period period = Period::All;
    std::int64_t start = 0;  // the period's first second since the epoch; 0 for all time
    auto operator<=>(const RankedBoard&) const = default;
};

constexpr std::int64_t kDaySeconds = 24 * 3600;
// The boards of finished days and weeks are kept this long by default.
constexpr std::int64_t kBoardKeepDays = 30;

inline std::int64_t periodSeconds(Period period) {
    return period == Period::Day ? kDaySeconds : period == Period::Week ? 7 * kDaySeconds : 0;
}

// The board of `period` whose period holds the second `at`.
inline RankedBoard boardAt(Period period, std::int64_t at) {
    const std::int64_t day = at / kDaySeconds - (at % kDaySeconds < 0);
    switch (period) {
        case Period::All:
            return {};
        case Period::Day:
            return {period, day * kDaySeconds};
        case Period::Week: {
            const std::int64_t fromMonday =
                ((day + 3) % 7 + 7) % 7;  // the first day was a Thursday
            return {period, (day - fromMonday) * kDaySeconds};
        }
    }
    return {};
}

class Store {
  public:
    virtual ~Store() = default;

    // --- the JSON tree ---------------------------------------------------------------------
    // The compact JSON of child `key` of top-level node `top`, if present.
    virtual std::optional<std::string> child(const std::string& top, const std::string& key) = 0;
    // Calls `each` with every child of `top`, in byte order of the keys.
    virtual void children(
        const std::string& top,
        const std::function<void(std::string_view key, std::string_view json)>& each) = 0;
    // Atomically replaces child `key` of `top` with what `change` makes of its current JSON
    // (nullopt: absent). `change` answering nullopt removes the child. `change` may run more
    // than once (a retried transaction) and must do nothing but compute; when it throws,
    // nothing changes and the exception reaches the caller.
    using Change = std::function<std::optional<std::string>(const std::optional<std::string>&)>;
    virtual void updateChild(const std::string& top, const std::string& key,
                             const Change& change) = 0;

    // --- games-service players ---------------------------------------------------------------
    struct Player {
        std::string id;
        std::string secretHash;
        std::string name;
    };
    // The player whose device secret hashes to `secretHash`; made with `newId` and `name` at
    // `now` when there is none yet. Players who never signed in (who have no user) and were
    // made before `forgetBefore` are forgotten on the way, with their codes.
    virtual Player registerPlayer(const std::string& secretHash, const std::string& newId,
                                  const std::string& name, std::int64_t now,
                                  std::int64_t forgetBefore) = 0;
    virtual std::optional<Player> player(const std::string& id) = 0;
    virtual void setPlayerName(const std::string& id, const std::string& name) = 0;

    // --- one-time server auth codes ----------------------------------------------------------
    // Keeps a code for `playerId` until `expiresAt` (seconds since the epoch), and at most
    // `keep` codes of that player (the oldest go); codes of anyone that have expired by `now`
    // are dropped on the way.
    virtual void addAuthCode(const std::string& codeHash, const std::string& playerId,
                             std::int64_t expiresAt, std::int64_t now, size_t keep) = 0;
    // Removes the code and answers its player when it had not expired by `now`. Exactly one
    // of any number of concurrent redemptions of one code (from any server) gets the player.
    virtual std::optional<std::string> redeemAuthCode(const std::string& codeHash,
                                                      std::int64_t now) = 0;

    // --- authentication-service users --------------------------------------------------------
    struct User {
        std::string id;
        std::string playerId;
        std::string displayName;
    };
    // The user of a games-service player; made with `newId` and `displayName` on the first call.
    virtual User userForPlayer(const std::string& playerId, const std::string& newId,
                               const std::string& displayName) = 0;
    virtual std::optional<User> user(const std::string& id) = 0;
    // False when there is no such user.
    virtual bool setDisplayName(const std::string& userId, const std::string& name) = 0;

    // --- refresh tokens ----------------------------------------------------------------------
    // Keeps the token and at most `keep` live tokens of the user in all: the oldest are revoked.
    virtual void addRefreshToken(const std::string& tokenHash, const std::string& userId,
                                 std::int64_t issuedAt, size_t keep) = 0;
    // The user of a refresh token that has not been revoked.
    virtual std::optional<std::string> refreshTokenUser(const std::string& tokenHash) = 0;
    // False when the token was unknown or revoked already. A revoked token is forgotten.
    virtual bool revokeRefreshToken(const std::string& tokenHash) = 0;

    // --- the ranked leaderboards ------------------------------------------------------------
    // A ranked game counts on three boards: all time, its day (UTC) and its ISO week.
    struct Ranked {
        std::string userId;
        std::string name;
        std::int64_t score = 0;  // 0 to 2147483647
        bool listed = false;     // shown in the board's rows; counted in every rank either way
        std::int64_t at = 0;     // when the game was played (seconds since the epoch)
    };
    // Ranks a game: the name and the listing replace the player's ones on every board, and on
    // each of the boards whose period holds `entry.at` the score replaces a lower one. Every
    // ranking is a change, numbered in the order of commit, so that servers sharing the store
    // can follow each other's changes; a score that rises is reached at that number, which
    // orders equal scores. Entries of boards whose period ended before `forgetBefore` are
    // forgotten on the way, a few hundred at a time.
    virtual void rankScore(const Ranked& entry, std::int64_t forgetBefore) = 0;

    // One entry of one board as it stands after a change: a ranking, or a new listing (given
    // as a change of the all-time entry).
    struct RankedChange {
        RankedBoard board;
        std::string userId;
        std::int64_t score = 0;
        bool listed = false;
        std::int64_t reached = 0;
        std::string name = {};  // the name the player is ranked under now
    };
    // Calls `each` with the changes numbered after `after`, in the order of their numbers (an
    // entry changed twice comes once, at its last change), at least `limit` - 2 of them when
    // there are that many but never part of one ranking's changes; answers the number of the
    // last one given (`after` when none). `limit` is at least 3.
    virtual std::int64_t rankedSince(std::int64_t after, std::int64_t limit,
                                     const std::function<void(const RankedChange&)>& each) = 0;
    // The first load of a server's boards, in pages read one by one: the number of the last
    // change committed, then the entries of each board in byte order of their user ids. A page
    // may hold changes committed after that number; rankedSince gives them again.
    virtual std::int64_t lastRankedChange() = 0;
    // At most `limit` entries of `board` with user ids after `afterUser`; answers how many.
    virtual std::int64_t boardEntries(const RankedBoard& board, const std::string& afterUser,
                                      std::int64_t limit,
                                      const std::function<void(const RankedChange&)>& each) = 0;
    // Gives a ranked player a new name (when `name` is set) and listing, as a change that the
    // other servers follow; the scores stay. Nothing for a player not ranked.
    virtual void relistRanked(const std::string& userId, const std::optional<std::string>& name,
                              bool listed) = 0;
    // The ranked names of `userIds`, in their order (empty for one not ranked).
    virtual std::vector<std::string> rankedNames(const std::vector<std::string>& userIds) = 0;

    // --- verified games: tickets, verdicts and the replays kept ------------------------------
    struct Ticket {
        std::string id = {};
        std::string userId = {};
        std::uint64_t seed = 0;
        std::int64_t issuedAt = 0, expiresAt = 0;  // seconds since the epoch
        bool used = false;
    };
    // Keeps a new ticket; tickets that expired by `now` are dropped on the way.
    virtual void addTicket(const Ticket& ticket, std::int64_t now) = 0;
    virtual std::optional<Ticket> ticket(const std::string& id) = 0;
    // Marks the ticket used; false when it was used already or is unknown. Exactly one of any
    // number of concurrent uses of one ticket (from any server) gets true.
    virtual bool useTicket(const std::string& id) = 0;
    // Gives a used ticket back, for a game that was taken and could not be queued.
    virtual void returnTicket(const std::string& id) = 0;

    struct Verdict {
        std::string id;
        std::string userId;
        std::string status;  // pending, ranked or refused
        std::int64_t claimed = 0, score = 0;
        std::string reason = {};
    };
    // Keeps the verdict, or replaces a pending one of its id (a settled verdict stays as it
    // is); verdicts older than `forgetBefore` go.
    virtual void putVerdict(const Verdict& verdict, std::int64_t now,
                            std::int64_t forgetBefore) = 0;
    virtual std::optional<Verdict> verdict(const std::string& id) = 0;

    // Keeps `replay` as the player's best game when it scored more than the game kept before
    // (the first of equal scores stays); answers whether it was kept.
    virtual bool keepReplay(const std::string& userId, std::int64_t score,
                            std::string_view replay) = 0;
    virtual std::optional<std::string> keptReplay(const std::string& userId) = 0;
    // A board read from the store itself, in board order (the higher score first, equal scores
    // in the order they were reached): for a finished period, and while a server loads.
    struct BoardEntry {
        std::string userId;
        std::string name;
        std::int64_t score = 0;
    };
    // The listed entries from position `offset`, at most `limit`.
    virtual std::vector<BoardEntry> boardPage(const RankedBoard& board, std::int64_t offset,
                                              std::int64_t limit) = 0;
    virtual std::optional<BoardEntry> boardEntry(const RankedBoard& board,
                                                 const std::string& userId) = 0;
    // The entries with a score above `above` (-1: every entry), only listed ones when
    // `listedOnly`.
    virtual std::int64_t boardCount(const RankedBoard& board, std::int64_t above,
                                    bool listedOnly) = 0;

    // --- health ------------------------------------------------------------------------------
    // A cheap round trip to where the data lives; throws StoreUnavailable when it cannot serve.
    virtual void check() = 0;
};

// For the stores: passes on the changes read after `after`, numbered as they came, but when the
// read was cut at `limit` not those of its last number, which may have more that the cut left out:
// they come whole with the next read. Answers the last number passed on.
inline std::int64_t giveWholeChanges(
    const std::vector<std::pair<std::int64_t, Store::RankedChange>>& changes, std::int64_t after,
    std::int64_t limit, const std::function<void(const Store::RankedChange&)>& each) {
    std::size_t whole = changes.size();
    if (std::int64_t(whole) == limit) {
        while (whole > 0 && changes[whole - 1].first == changes.back().first) --whole;
    }
    for (std::size_t i = 0; i < whole; ++i) each(changes[i].second);
    return whole > 0 ? changes[whole - 1].first : after;
}

// The store cannot serve now (its file cannot be opened or written, the disk is full, the
// database is locked by another program): the request may be tried again later.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SqliteOptions {
    std::string file;
    // Every acknowledged write is on disk before the call returns. Off only for throwaway
    // stores (the fuzzer), where a crash may lose the last writes.
    bool durable = true;
    int readers = 8;  // connections for reads, which run beside the one writer
    // The longest a call waits for a connection or for its turn to write; past it the call
    // throws StoreUnavailable. A write already being committed is waited for.
    std::chrono::milliseconds deadline{5000};
};

// A store in one SQLite file (WAL). Writes from many threads are committed together, one
// transaction and one sync for all the writes that queued up meanwhile. The file (and its
// -wal and -shm) are made 0600 whatever the umask.
std::unique_ptr<Store> openSqliteStore(const SqliteOptions& options, std::string& error);

// Writes a consistent copy of the SQLite store `file`, which a running server may be writing
// meanwhile, to `copy` (0600, atomically: a failed backup leaves no half file). False with
// `error` set when it cannot.
bool backupSqliteStore(const std::string& file, const std::string& copy, std::string& error);

}  // namespace cloud
