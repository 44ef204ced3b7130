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

    // --- the ranked leaderboard -------------------------------------------------------------
    struct Ranked {
        std::string userId;
        std::string name;
        std::int64_t score = 0;  // 0 to 2147483647
        bool listed = false;     // shown in the board's rows; counted in every rank either way
    };
    // Ranks a player: the name and the listing replace the ones ranked before, the score
    // replaces a lower one. Every ranking is a change, numbered in the order of commit, so
    // that servers sharing the store can follow each other's changes.
    virtual void rankScore(const Ranked& entry) = 0;
    // Calls `each` with at most `limit` entries changed after change number `after`, in the
    // order of change (an entry changed twice comes once, at its last change), and answers the
    // number of the last one given (`after` when none).
    virtual std::int64_t rankedSince(std::int64_t after, std::int64_t limit,
                                     const std::function<void(const Ranked&)>& each) = 0;
    // Gives a ranked player a new name (when `name` is set) and listing, as a change that the
    // other servers follow; the score stays. Nothing for a player not ranked.
    virtual void relistRanked(const std::string& userId, const std::optional<std::string>& name,
                              bool listed) = 0;
    // The ranked names of `userIds`, in their order (empty for one not ranked).
    virtual std::vector<std::string> rankedNames(const std::vector<std::string>& userIds) = 0;

    // --- health ------------------------------------------------------------------------------
    // A cheap round trip to where the data lives; throws StoreUnavailable when it cannot serve.
    virtual void check() = 0;
};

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
