// The SQLite store: one writer thread that commits the writes of many requests together (one
// transaction, one sync of the WAL), beside a pool of read connections.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "cloud/store.h"

namespace cloud {
namespace {

// A failure of SQLite itself (not of a caller's change): it ends the whole group of writes.
struct DbError : std::runtime_error {
    // Also set by this file's own checks, which throw SQLITE_INTERNAL when a row that was just
    // written cannot be read back.
    int code;
    DbError(int c, const std::string& what) : std::runtime_error(what), code(c) {}
};

// Only the low byte is compared, because extended codes carry their primary code there:
// SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR. Codes not named, such as
// SQLITE_CORRUPT or SQLITE_CONSTRAINT, count as broken, since trying again would not help.
bool transient(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_NOMEM:
        case SQLITE_PROTOCOL:
            return true;
        default:
            return false;
    }
}

// What a caller sees of a failure of SQLite: the store is unavailable, or it is broken.
std::exception_ptr forCaller(const DbError& e) {
    // The exception is made here but not thrown, so that commit() can store it in the promises of
    // callers on other threads while read() rethrows it at once.
    if (transient(e.code)) return std::make_exception_ptr(StoreUnavailable(e.what()));
    return std::make_exception_ptr(std::runtime_error(e.what()));
}

// One prepared statement in use: parameters bound in order, reset when it goes.
class Statement {
  public:
    // Borrows the sqlite3_stmt, which the Connection keeps and finalizes; a Statement must
    // therefore not outlive its Connection.
    Statement(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // The handle goes back to the connection's cache, so it has to be left as new. A statement not
    // reset would keep its read of the database open, which holds back the checkpoints, and old
    // bindings would keep their copies of the text in memory.
    ~Statement() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string may go away before
    // the statement runs.
    Statement& bind(std::string_view text) {
        check(sqlite3_bind_text(s_, ++n_, text.data(), int(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Each call fills the next parameter number, not the next place in the text. A statement
    // written with ?1 to ?4 is bound in the order of the numbers, wherever and however often they
    // appear in it.
    Statement& bind(std::int64_t v) {
        check(sqlite3_bind_int64(s_, ++n_, v));
        return *this;
    }
    Statement& bindBytes(std::string_view bytes) {
        check(sqlite3_bind_blob(s_, ++n_, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        // SQLite starts a finished statement over when it is stepped again. The callers below that
        // read one RETURNING row and then call run() rely on this being harmless: when the first
        // step found nothing to change, the second pass finds nothing either.
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Neither a row nor the end, so check() throws here; the return after it is only for the
        // compiler.
        check(rc);
        return false;
    }
    // Steps to the end and drops any rows that are left. After a RETURNING row has been read, this
    // finishes the statement.
    void run() {
        while (step()) {
        }
    }
    // The view points into SQLite's own memory and holds only until the next step or reset, so
    // whatever outlives the Statement must be copied into a string first. The text is asked for
    // before its length, because asking may convert the value and change its size. NULL reads as
    // empty text.
    std::string_view text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, column));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(s_, column))) : "";
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(s_, column); }
    // Unlike text() this copies, so the result may leave the read. SQLite gives a null pointer for
    // a blob of no bytes as well as for NULL; both come back as an empty string.
    std::string bytes(int column) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, column));
        return p ? std::string(p, size_t(sqlite3_column_bytes(s_, column))) : std::string();
    }

  private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw DbError(rc, sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* s_;
    // Number of the last parameter bound. It belongs to the Statement and not to the cached
    // handle, so each new use begins again at parameter 1.
    int n_ = 0;
};

// One connection with its prepared statements, kept for the connection's life.
class Connection {
  public:
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking, so a connection may be used by only one
    // thread at a time. The store keeps to this by giving the writer thread, the checkpoint thread
    // and each read in progress a connection of their own.
    Connection(const std::string& file, bool durable) {
        const int rc = sqlite3_open_v2(
            file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle, which carries the message and has to be
            // closed; only when memory ran out is it null. The message is copied first because it
            // goes with the handle.
            const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw DbError(rc, message);
        }
        sqlite3_busy_timeout(db_, 5000);
        // In WAL mode readers go on with the state they began with while the writer commits, which
        // is what lets the read pool work beside the writer thread.
        exec("PRAGMA journal_mode=WAL");
        // This setting belongs to the connection and not to the file, so it is made on every one.
        // FULL syncs the log at each commit; OFF leaves the moment of writing to the operating
        // system, so a power loss may cost commits already reported.
        exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (auto& [sql, s] : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    void exec(const char* sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            // SQLite allocates the message, so it is copied and freed before the throw.
            const std::string text = message ? message : sqlite3_errstr(rc);
            sqlite3_free(message);
            throw DbError(rc, text);
        }
    }
    // `sql` is one of this file's constant statements; it is prepared once.
    Statement prepare(const char* sql) {
        // The key is the address of the text, not the text itself. A string built at run time
        // could later share its address with another one and be given the wrong statement, so only
        // literals may be passed. When preparing fails the entry stays null and the next call
        // tries again.
        sqlite3_stmt*& s = statements_[sql];
        if (!s) {
            const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
            if (rc != SQLITE_OK) throw DbError(rc, sqlite3_errmsg(db_));
        }
        // Two Statements from the same literal share one handle, and the first to go would reset
        // the other. Code that prepares the same SQL in a loop must let each Statement end before
        // the next round.
        return Statement(db_, s);
    }

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// Run at every open, so each statement must do no harm when repeated. In nodes the primary key
// stores the children of one top together and in key order. auth_codes and refresh_tokens must
// keep their rowid, which the trimming of old entries uses to break ties. In ranked, seq is the
// number of the entry's last change and reached the number of the change that brought its score; a
// new index on reached does not belong here, as an older store lacks that column until later.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS nodes(
  top TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(top, key)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS players(
  id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users(
  id TEXT PRIMARY KEY, player_id TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS auth_codes(
  code_hash TEXT PRIMARY KEY, player_id TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS auth_codes_expiry ON auth_codes(expires_at);
CREATE INDEX IF NOT EXISTS auth_codes_player ON auth_codes(player_id);
CREATE TABLE IF NOT EXISTS refresh_tokens(
  token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, issued_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS refresh_tokens_user ON refresh_tokens(user_id);
CREATE TABLE IF NOT EXISTS unconfirmed_players(
  player_id TEXT PRIMARY KEY, registered_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS unconfirmed_players_age ON unconfirmed_players(registered_at);
CREATE TABLE IF NOT EXISTS ranked(
  user_id TEXT PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL,
  listed INTEGER NOT NULL, seq INTEGER NOT NULL, reached INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS ranked_changes ON ranked(seq);
CREATE TABLE IF NOT EXISTS tickets(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, seed INTEGER NOT NULL, issued_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS tickets_expiry ON tickets(expires_at);
CREATE TABLE IF NOT EXISTS verdicts(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, status TEXT NOT NULL, claimed INTEGER NOT NULL,
  score INTEGER NOT NULL, reason TEXT NOT NULL, updated_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS verdicts_age ON verdicts(updated_at);
CREATE TABLE IF NOT EXISTS kept_replays(
  user_id TEXT PRIMARY KEY, score INTEGER NOT NULL, replay BLOB NOT NULL);
DROP INDEX IF EXISTS ranked_names;
CREATE TABLE IF NOT EXISTS ranked_periods(
  period INTEGER NOT NULL, start INTEGER NOT NULL, user_id TEXT NOT NULL,
  score INTEGER NOT NULL, reached INTEGER NOT NULL, PRIMARY KEY(period, start, user_id))
  WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS ranked_periods_changes ON ranked_periods(reached);
CREATE INDEX IF NOT EXISTS ranked_periods_order ON ranked_periods(period, start, score DESC, reached);
)";

// A store made before the boards had periods ranked equal scores in byte order of the user
// ids; its entries are taken as reached at their last change.
constexpr const char* kReachedColumn = R"(
ALTER TABLE ranked ADD COLUMN reached INTEGER NOT NULL DEFAULT 0;
UPDATE ranked SET reached=seq;
)";
// Kept apart from the schema because it names the reached column, which an older store has only
// once kReachedColumn has run. It serves the all-time board: the listed entries, highest score
// first, and among equal scores the one reached first.
constexpr const char* kRankedOrder =
    "CREATE INDEX IF NOT EXISTS ranked_order ON ranked(listed, score DESC, reached)";

// Entries forgotten per ranking once their board's period is past keeping.
constexpr std::int64_t kForgottenPerRanking = 256;

// The database file, and the -wal and -shm that SQLite makes with the file's own mode, are
// the owner's alone whatever the umask; a file left readable by an older server is closed up.
void makePrivate(const std::string& file) {
    // The mode given to open() counts only when the file is created, and then less the umask, so
    // fchmod sets it in either case. This has to come before SQLite opens the file, because
    // closing a descriptor drops the POSIX locks the process holds on that file.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // SQLite's own open says why
    ::fchmod(fd, 0600);
    ::close(fd);
    // These files may well not exist, so a failing chmod is ignored.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        ::chmod((file + suffix).c_str(), 0600);
    }
}

class SqliteStore final : public Store {
  public:
    // The comma expression makes the file private before the writer connection opens it. The
    // schema is then brought up to date, the readers are opened on the finished tables, and the
    // threads start last, so a failure in any earlier step leaves no thread to be joined.
    explicit SqliteStore(const SqliteOptions& options)
        : deadline_(options.deadline),
          writer_((makePrivate(options.file), options.file), options.durable) {
        // Takes the write lock at once, so two processes opening the same file make their changes
        // in turn. The second waits, then finds the column already there; a failure midway leaves
        // the schema as it was.
        writer_.exec("BEGIN IMMEDIATE");
        writer_.exec(kSchema);
        // A new store got the column from the schema just run, so only a table made earlier lacks
        // it. The temporary Statement is reset at the end of this condition, before ALTER TABLE
        // changes the table it looked at.
        if (!writer_.prepare("SELECT 1 FROM pragma_table_info('ranked') WHERE name='reached'")
                 .step()) {
            writer_.exec(kReachedColumn);
        }
        writer_.exec(kRankedOrder);
        writer_.exec("COMMIT");
        // At least one reader is opened even when the option is zero or negative, since with an
        // empty pool each read would wait out its deadline and fail.
        for (int i = 0; i < std::max(1, options.readers); ++i) {
            auto c = std::make_unique<Connection>(options.file, options.durable);
            // A write attempted through a pool connection now fails instead of going round the
            // writer thread.
            c->exec("PRAGMA query_only=1");
            // reads of whole top-level nodes go through the OS page cache without copies
            c->exec("PRAGMA mmap_size=1073741824");
            idle_.push_back(c.get());
            readers_.push_back(std::move(c));
        }
        // The log is copied into the file beside the writes, never by the commit that fills it:
        // at ten million players a copy of a thousand pages took a ranking from 1 ms to 30.
        writer_.exec("PRAGMA wal_autocheckpoint=0");
        // The file name and the flag are copied into the lambda, because options is a reference
        // that may be gone once the constructor returns.
        checkpointer_ = std::thread([this, file = options.file, durable = options.durable] {
            checkpointLoop(file, durable);
        });
        // From here on writer_ belongs to this thread alone; other code reaches it only through a
        // queued job.
        thread_ = std::thread([this] { writeLoop(); });
    }

    ~SqliteStore() override {
        {
            // The flag is set under the mutex so that a thread which has just found it false, and
            // is about to wait, cannot miss the notification.
            std::lock_guard lock(queueMutex_);
            stopping_ = true;
        }
        queueReady_.notify_all();
        stopped_.notify_all();
        // The writer leaves only when its queue is empty, so writes already queued are still
        // committed. Both threads use the members and must have ended before those are destroyed.
        thread_.join();
        checkpointer_.join();
    }

    std::optional<std::string> child(const std::string& top, const std::string& key) override {
        return read([&](Connection& c) -> std::optional<std::string> {
            Statement s = c.prepare("SELECT value FROM nodes WHERE top=? AND key=?");
            s.bind(top).bind(key);
            if (!s.step()) return std::nullopt;
            return std::string(s.text(0));
        });
    }

    // Calls back on the caller's thread, in key order, from one consistent state of the database.
    // The views hold only during the call. The pool connection stays taken until the last row, so
    // a callback that reads from the store again needs a second one and fails at the deadline if
    // none comes free.
    void children(const std::string& top,
                  const std::function<void(std::string_view, std::string_view)>& each) override {
        read([&](Connection& c) {
            Statement s = c.prepare("SELECT key, value FROM nodes WHERE top=? ORDER BY key");
            s.bind(top);
            while (s.step()) each(s.text(0), s.text(1));
            return 0;
        });
    }

    void updateChild(const std::string& top, const std::string& key,
                     const Change& change) override {
        // Reading, changing and writing happen in one job on the writer thread, so no other write
        // can come between them. change runs there too and delays the writes behind it; it must
        // not write to the store itself, as that job could not start before this one ends. If it
        // throws, this write alone is undone and its caller gets the exception.
        write([&](Connection& c) {
            std::optional<std::string> current;
            {
                // The inner block resets the reading statement before the row is written.
                Statement s = c.prepare("SELECT value FROM nodes WHERE top=? AND key=?");
                s.bind(top).bind(key);
                if (s.step()) current = std::string(s.text(0));
            }
            const std::optional<std::string> next = change(current);
            // A value is inserted or replaced; no value deletes the row if there was one; no value
            // where there was none touches nothing.
            if (next) {
                c.prepare(
                     "INSERT INTO nodes(top, key, value) VALUES(?,?,?) "
                     "ON CONFLICT(top, key) DO UPDATE SET value=excluded.value")
                    .bind(top)
                    .bind(key)
                    .bind(*next)
                    .run();
            } else if (current) {
                c.prepare("DELETE FROM nodes WHERE top=? AND key=?").bind(top).bind(key).run();
            }
        });
    }

    Player registerPlayer(const std::string& secretHash, const std::string& newId,
                          const std::string& name, std::int64_t now,
                          std::int64_t forgetBefore) override {
        // The job fills this local through a reference, which works because write() does not
        // return or throw while the writer may still be running the job. The same holds for the
        // results of the other writes.
        Player p;
        write([&](Connection& c) {
            // The order matters: the first two statements find their players through
            // unconfirmed_players, so its own rows go last.
            for (const char* forget :
                 {"DELETE FROM auth_codes WHERE player_id IN (SELECT player_id FROM "
                  "unconfirmed_players WHERE registered_at<?)",
                  "DELETE FROM players WHERE id IN (SELECT player_id FROM unconfirmed_players "
                  "WHERE registered_at<?)",
                  "DELETE FROM unconfirmed_players WHERE registered_at<?"}) {
                c.prepare(forget).bind(forgetBefore).run();
            }
            // A secret that is already registered inserts nothing and returns no row. The player
            // stored earlier is then read back below with its old id and name, and newId and name
            // go unused.
            Statement made = c.prepare(
                "INSERT INTO players(id, secret_hash, name) VALUES(?,?,?) "
                "ON CONFLICT(secret_hash) DO NOTHING RETURNING id");
            made.bind(newId).bind(secretHash).bind(name);
            // Only a player really added is noted as unconfirmed. Registering a known secret again
            // neither renews the age of an unconfirmed player nor makes a confirmed one
            // forgettable.
            if (made.step()) {
                c.prepare("INSERT INTO unconfirmed_players(player_id, registered_at) VALUES(?,?)")
                    .bind(newId)
                    .bind(now)
                    .run();
            }
            made.run();
            Statement s = c.prepare("SELECT id, name FROM players WHERE secret_hash=?");
            s.bind(secretHash);
            // The row was inserted or found just above, so its absence means the database is
            // broken; a DbError undoes the whole group.
            if (!s.step()) throw DbError(SQLITE_INTERNAL, "registered player not found");
            p = {std::string(s.text(0)), secretHash, std::string(s.text(1))};
        });
        return p;
    }

    std::optional<Player> player(const std::string& id) override {
        return read([&](Connection& c) -> std::optional<Player> {
            Statement s = c.prepare("SELECT secret_hash, name FROM players WHERE id=?");
            s.bind(id);
            if (!s.step()) return std::nullopt;
            return Player{id, std::string(s.text(0)), std::string(s.text(1))};
        });
    }

    void setPlayerName(const std::string& id, const std::string& name) override {
        // An id that does not exist changes nothing and is not reported, unlike in setDisplayName.
        write([&](Connection& c) {
            c.prepare("UPDATE players SET name=? WHERE id=?").bind(name).bind(id).run();
        });
    }

    void addAuthCode(const std::string& codeHash, const std::string& playerId,
                     std::int64_t expiresAt, std::int64_t now, size_t keep) override {
        write([&](Connection& c) {
            // A code is over at its expiry second itself: with expires_at 100 it goes when now is
            // 100, which matches the test in redeemAuthCode.
            c.prepare("DELETE FROM auth_codes WHERE expires_at<=?").bind(now).run();
            c.prepare("INSERT INTO auth_codes(code_hash, player_id, expires_at) VALUES(?,?,?)")
                .bind(codeHash)
                .bind(playerId)
                .bind(expiresAt)
                .run();
            // Run after the insert, so the new code counts among those kept. With keep 2 and
            // expiries 100, 200 and 300, the code expiring at 100 goes; among equal expiries the
            // later rowid stays.
            c.prepare(
                 "DELETE FROM auth_codes WHERE player_id=? AND rowid NOT IN (SELECT rowid FROM "
                 "auth_codes WHERE player_id=? ORDER BY expires_at DESC, rowid DESC LIMIT ?)")
                .bind(playerId)
                .bind(playerId)
                .bind(std::int64_t(keep))
                .run();
        });
    }

    std::optional<std::string> redeemAuthCode(const std::string& codeHash,
                                              std::int64_t now) override {
        std::optional<std::string> playerId;
        write([&](Connection& c) {
            playerId.reset();
            // Looking the code up and using it up are one statement, so of two callers with the
            // same code only one gets the player. An expired code is deleted as well but yields
            // nothing.
            Statement s = c.prepare(
                "DELETE FROM auth_codes WHERE code_hash=? RETURNING player_id, expires_at");
            s.bind(codeHash);
            if (s.step() && s.integer(1) > now) playerId = std::string(s.text(0));
            s.run();
        });
        return playerId;
    }

    User userForPlayer(const std::string& playerId, const std::string& newId,
                       const std::string& displayName) override {
        User u;
        write([&](Connection& c) {
            // Done in the same transaction that makes the user, so the clearing in registerPlayer
            // cannot later remove a player who has one.
            c.prepare("DELETE FROM unconfirmed_players WHERE player_id=?").bind(playerId).run();
            // A player has one user. If it exists already, the insert does nothing and the query
            // below returns the stored id and display name, not the ones passed in.
            c.prepare(
                 "INSERT INTO users(id, player_id, display_name) VALUES(?,?,?) "
                 "ON CONFLICT(player_id) DO NOTHING")
                .bind(newId)
                .bind(playerId)
                .bind(displayName)
                .run();
            Statement s = c.prepare("SELECT id, display_name FROM users WHERE player_id=?");
            s.bind(playerId);
            if (!s.step()) throw DbError(SQLITE_INTERNAL, "new user not found");
            u = {std::string(s.text(0)), playerId, std::string(s.text(1))};
        });
        return u;
    }

    std::optional<User> user(const std::string& id) override {
        return read([&](Connection& c) -> std::optional<User> {
            Statement s = c.prepare("SELECT player_id, display_name FROM users WHERE id=?");
            s.bind(id);
            if (!s.step()) return std::nullopt;
            return User{id, std::string(s.text(0)), std::string(s.text(1))};
        });
    }

    bool setDisplayName(const std::string& userId, const std::string& name) override {
        bool found = false;
        write([&](Connection& c) {
            // RETURNING gives a row when the user exists, even if the name stays the same, so the
            // result tells whether the user was found and not whether anything differed.
            Statement s = c.prepare("UPDATE users SET display_name=? WHERE id=? RETURNING id");
            s.bind(name).bind(userId);
            found = s.step();
            s.run();
        });
        return found;
    }

    void addRefreshToken(const std::string& tokenHash, const std::string& userId,
                         std::int64_t issuedAt, size_t keep) override {
        write([&](Connection& c) {
            c.prepare("INSERT INTO refresh_tokens(token_hash, user_id, issued_at) VALUES(?,?,?)")
                .bind(tokenHash)
                .bind(userId)
                .bind(issuedAt)
                .run();
            // Nothing here expires these tokens by age; their number is held down per user. The
            // newest `keep` stay, the one just added counted, and an older one that is pushed out
            // can no longer be found by refreshTokenUser.
            c.prepare(
                 "DELETE FROM refresh_tokens WHERE user_id=? AND rowid NOT IN (SELECT rowid FROM "
                 "refresh_tokens WHERE user_id=? ORDER BY issued_at DESC, rowid DESC LIMIT ?)")
                .bind(userId)
                .bind(userId)
                .bind(std::int64_t(keep))
                .run();
        });
    }

    std::optional<std::string> refreshTokenUser(const std::string& tokenHash) override {
        return read([&](Connection& c) -> std::optional<std::string> {
            Statement s = c.prepare("SELECT user_id FROM refresh_tokens WHERE token_hash=?");
            s.bind(tokenHash);
            if (!s.step()) return std::nullopt;
            return std::string(s.text(0));
        });
    }

    bool revokeRefreshToken(const std::string& tokenHash) override {
        bool found = false;
        write([&](Connection& c) {
            Statement s =
                c.prepare("DELETE FROM refresh_tokens WHERE token_hash=? RETURNING user_id");
            s.bind(tokenHash);
            found = s.step();
            s.run();
        });
        return found;
    }

    // One writer commits in turn, so the change numbers come in the order of commit. A
    // ranking's entries on all three boards share its number.
    void rankScore(const Ranked& entry, std::int64_t forgetBefore) override {
        write([&](Connection& c) {
            std::int64_t seq = 0;
            {
                // The first change in an empty table gets number 1. No statement in this file
                // deletes from ranked, so the highest number never falls and none is given twice.
                Statement s = c.prepare("SELECT coalesce(max(seq), 0) + 1 FROM ranked");
                s.step();
                seq = s.integer(0);
            }
            // The assignments all see the row as it was, so their order does not matter. With a
            // stored score of 500 reached at 7, change 9 with 400 leaves score 500 and reached 7
            // but sets seq 9 and the new name; change 9 with 600 gives 600 reached at 9. An equal
            // score keeps 7, so whoever got there first stays ahead.
            c.prepare(
                 "INSERT INTO ranked(user_id, name, score, listed, seq, reached) "
                 "VALUES(?1,?2,?3,?4,?5,?5) ON CONFLICT(user_id) DO UPDATE SET "
                 "name=excluded.name, listed=excluded.listed, seq=excluded.seq, "
                 "reached=CASE WHEN excluded.score>score THEN excluded.reached ELSE reached END, "
                 "score=max(score, excluded.score)")
                .bind(entry.userId)
                .bind(entry.name)
                .bind(entry.score)
                .bind(std::int64_t(entry.listed))
                .bind(seq)
                .run();
            // Here a score that does not beat the period's stored one leaves the row as it is, so
            // reached serves both as the number of its last change and as the tie-break. The name
            // and the listed flag are not stored with it; readers join ranked for them.
            for (const Period period : {Period::Day, Period::Week}) {
                c.prepare(
                     "INSERT INTO ranked_periods(period, start, user_id, score, reached) "
                     "VALUES(?,?,?,?,?) ON CONFLICT(period, start, user_id) DO UPDATE SET "
                     "score=excluded.score, reached=excluded.reached WHERE excluded.score>score")
                    .bind(std::int64_t(period))
                    .bind(boardAt(period, entry.at).start)
                    .bind(entry.userId)
                    .bind(entry.score)
                    .bind(seq)
                    .run();
            }
            // A board goes once its end, start plus the period's length, lies before forgetBefore.
            // One ranking adds at most two period rows and may remove 256, so a backlog shrinks
            // without any single write having to clear it. The 1 and 2 in the SQL must stay equal
            // to the values of Period::Day and Period::Week.
            c.prepare(
                 "DELETE FROM ranked_periods WHERE (period, start, user_id) IN (SELECT period, "
                 "start, user_id FROM ranked_periods WHERE (period=1 AND start<?1) OR "
                 "(period=2 AND start<?2) LIMIT ?3)")
                .bind(forgetBefore - periodSeconds(Period::Day))
                .bind(forgetBefore - periodSeconds(Period::Week))
                .bind(kForgottenPerRanking)
                .run();
        });
    }

    void relistRanked(const std::string& userId, const std::optional<std::string>& name,
                      bool listed) override {
        write([&](Connection& c) {
            // The new seq makes rankedSince give the entry out again, while reached is untouched,
            // so its place among equal scores stays. Whether a name was given is bound as its own
            // flag, since an empty name could also be meant. The period rows are not renumbered
            // and take the name and flag through their join. An unknown user changes nothing.
            c.prepare(
                 "UPDATE ranked SET name=CASE WHEN ? THEN ? ELSE name END, listed=?, "
                 "seq=(SELECT max(seq) + 1 FROM ranked) WHERE user_id=?")
                .bind(std::int64_t(name.has_value()))
                .bind(name.value_or(""))
                .bind(std::int64_t(listed))
                .bind(userId)
                .run();
        });
    }

    std::int64_t rankedSince(std::int64_t after, std::int64_t limit,
                             const std::function<void(const RankedChange&)>& each) override {
        return read([&](Connection& c) {
            // Column 7 is the change number, seq for the all-time rows and reached for the period
            // rows, and is read below as column 6 because SQLite counts result columns from 0. One
            // ranking can give three rows with one number, so LIMIT may cut through it: with
            // rankings 8 and 9 and a limit of 4, the rows are 8, 8, 8, 9. Hence they are gathered
            // with their numbers and handed to giveWholeChanges together with the limit.
            Statement s = c.prepare(
                "SELECT 0, 0, user_id, score, listed, reached, seq, name FROM ranked WHERE seq>?1 "
                "UNION ALL SELECT p.period, p.start, p.user_id, p.score, r.listed, p.reached, "
                "p.reached, r.name FROM ranked_periods p JOIN ranked r USING(user_id) "
                "WHERE p.reached>?1 ORDER BY 7 LIMIT ?2");
            s.bind(after).bind(limit);
            std::vector<std::pair<std::int64_t, RankedChange>> changes;
            while (s.step()) {
                changes.push_back({s.integer(6),
                                   {{Period(s.integer(0)), s.integer(1)},
                                    std::string(s.text(2)),
                                    s.integer(3),
                                    s.integer(4) != 0,
                                    s.integer(5)}});
                changes.back().second.name = s.text(7);
            }
            return giveWholeChanges(changes, after, limit, each);
        });
    }

    std::vector<std::string> rankedNames(const std::vector<std::string>& userIds) override {
        return read([&](Connection& c) {
            // The result has one name for each id in the same order, and an empty one for a user
            // who has no ranking, so callers can match the two lists by position.
            std::vector<std::string> names;
            for (const std::string& id : userIds) {
                Statement s = c.prepare("SELECT name FROM ranked WHERE user_id=?");
                s.bind(id);
                names.emplace_back(s.step() ? s.text(0) : "");
            }
            return names;
        });
    }

    void addTicket(const Ticket& t, std::int64_t now) override {
        write([&](Connection& c) {
            // Expired tickets are cleared only when a new one is added, so ticket() may still
            // return one that is over; its expiry is part of the result for the caller to compare.
            c.prepare("DELETE FROM tickets WHERE expires_at<=?").bind(now).run();
            c.prepare(
                 "INSERT INTO tickets(id, user_id, seed, issued_at, expires_at) VALUES(?,?,?,?,?)")
                .bind(t.id)
                .bind(t.userId)
                .bind(std::int64_t(t.seed))
                .bind(t.issuedAt)
                .bind(t.expiresAt)
                .run();
        });
    }

    std::optional<Ticket> ticket(const std::string& id) override {
        return read([&](Connection& c) -> std::optional<Ticket> {
            Statement s = c.prepare(
                "SELECT user_id, seed, issued_at, expires_at, used FROM tickets WHERE id=?");
            s.bind(id);
            if (!s.step()) return std::nullopt;
            return Ticket{id, std::string(s.text(0)), std::uint64_t(s.integer(1)), s.integer(2),
                          s.integer(3), s.integer(4) != 0};
        });
    }

    bool useTicket(const std::string& id) override {
        bool used = false;
        write([&](Connection& c) {
            // Test and mark are one statement, so of two callers with the same ticket only one
            // gets true. False covers both a used and an unknown ticket; the expiry is not looked
            // at here.
            Statement s = c.prepare("UPDATE tickets SET used=1 WHERE id=? AND used=0 RETURNING 1");
            s.bind(id);
            used = s.step();
            s.run();
        });
        return used;
    }

    void returnTicket(const std::string& id) override {
        write([&](Connection& c) { c.prepare("UPDATE tickets SET used=0 WHERE id=?").bind(id).run(); });
    }

    void putVerdict(const Verdict& v, std::int64_t now, std::int64_t forgetBefore) override {
        write([&](Connection& c) {
            c.prepare("DELETE FROM verdicts WHERE updated_at<?").bind(forgetBefore).run();
            // Only a pending verdict can be replaced. Once another status is stored, a later call
            // for that id changes nothing and reports nothing, so a late pending cannot undo a
            // result. The user and the claimed score stay as first written.
            c.prepare(
                 "INSERT INTO verdicts(id, user_id, status, claimed, score, reason, updated_at) "
                 "VALUES(?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET status=excluded.status, "
                 "score=excluded.score, reason=excluded.reason, updated_at=excluded.updated_at "
                 "WHERE verdicts.status='pending'")
                .bind(v.id)
                .bind(v.userId)
                .bind(v.status)
                .bind(v.claimed)
                .bind(v.score)
                .bind(v.reason)
                .bind(now)
                .run();
        });
    }

    std::optional<Verdict> verdict(const std::string& id) override {
        return read([&](Connection& c) -> std::optional<Verdict> {
            Statement s = c.prepare(
                "SELECT user_id, status, claimed, score, reason FROM verdicts WHERE id=?");
            s.bind(id);
            if (!s.step()) return std::nullopt;
            return Verdict{id, std::string(s.text(0)), std::string(s.text(1)), s.integer(2),
                           s.integer(3), std::string(s.text(4))};
        });
    }

    bool keepReplay(const std::string& userId, std::int64_t score,
                    std::string_view replay) override {
        bool kept = false;
        write([&](Connection& c) {
            // A row comes back only when something was stored: the user's first replay or one with
            // a strictly higher score. On an equal score the older replay stays and the result is
            // false.
            Statement s = c.prepare(
                "INSERT INTO kept_replays(user_id, score, replay) VALUES(?,?,?) ON CONFLICT(user_id) "
                "DO UPDATE SET score=excluded.score, replay=excluded.replay "
                "WHERE excluded.score>kept_replays.score RETURNING 1");
            s.bind(userId).bind(score).bindBytes(replay);
            kept = s.step();
            s.run();
        });
        return kept;
    }

    std::optional<std::string> keptReplay(const std::string& userId) override {
        return read([&](Connection& c) -> std::optional<std::string> {
            Statement s = c.prepare("SELECT replay FROM kept_replays WHERE user_id=?");
            s.bind(userId);
            if (!s.step()) return std::nullopt;
            return s.bytes(0);
        });
    }

    std::int64_t lastRankedChange() override {
        return read([&](Connection& c) {
            // Gives 0 when nobody is ranked yet, one below the first change number, so rankedSince
            // started from there misses nothing.
            Statement s = c.prepare("SELECT coalesce(max(seq), 0) FROM ranked");
            s.step();
            return s.integer(0);
        });
    }

    std::int64_t boardEntries(const RankedBoard& board, const std::string& afterUser,
                              std::int64_t limit,
                              const std::function<void(const RankedChange&)>& each) override {
        return read([&](Connection& c) {
            // Pages by user id and not by rank, so a score that changes between two calls cannot
            // move an entry across a page. The caller passes the last id it was given as
            // afterUser; fewer entries than limit means the end. Unlisted entries are included,
            // with their flag.
            Statement s = board.period == Period::All
                              ? c.prepare(
                                    "SELECT user_id, score, listed, reached FROM ranked WHERE "
                                    "user_id>?3 ORDER BY user_id LIMIT ?4")
                              : c.prepare(
                                    "SELECT p.user_id, p.score, r.listed, p.reached FROM "
                                    "ranked_periods p JOIN ranked r USING(user_id) WHERE "
                                    "p.period=?1 AND p.start=?2 AND p.user_id>?3 ORDER BY "
                                    "p.user_id LIMIT ?4");
            // The all-time statement names only ?3 and ?4, but SQLite accepts every number up to
            // the highest one used, so the same four bindings fit both statements. boardPage,
            // boardEntry and boardCount rely on this too.
            s.bind(std::int64_t(board.period)).bind(board.start).bind(afterUser).bind(limit);
            std::int64_t given = 0;
            // One object is refilled for each row, so the callback must copy what it wants to
            // keep. Its name is not filled in.
            RankedChange change{board, {}, 0, false, 0};
            while (s.step()) {
                change.userId = s.text(0);
                change.score = s.integer(1);
                change.listed = s.integer(2) != 0;
                change.reached = s.integer(3);
                each(change);
                ++given;
            }
            return given;
        });
    }

    std::vector<BoardEntry> boardPage(const RankedBoard& board, std::int64_t offset,
                                      std::int64_t limit) override {
        return read([&](Connection& c) {
            // The user id as last key makes the order complete, so while the board does not
            // change, pages neither overlap nor leave gaps: limit 10 with offset 20 gives places
            // 21 to 30. The limit is bound before the offset, following the numbers. Skipped rows
            // are still walked over, so far pages cost more.
            Statement s = board.period == Period::All
                              ? c.prepare(
                                    "SELECT user_id, name, score FROM ranked WHERE listed=1 "
                                    "ORDER BY score DESC, reached, user_id LIMIT ?3 OFFSET ?4")
                              : c.prepare(
                                    "SELECT p.user_id, r.name, p.score FROM ranked_periods p "
                                    "JOIN ranked r USING(user_id) WHERE p.period=?1 AND "
                                    "p.start=?2 AND r.listed=1 ORDER BY p.score DESC, "
                                    "p.reached, p.user_id LIMIT ?3 OFFSET ?4");
            s.bind(std::int64_t(board.period)).bind(board.start).bind(limit).bind(offset);
            std::vector<BoardEntry> page;
            while (s.step()) {
                page.push_back({std::string(s.text(0)), std::string(s.text(1)), s.integer(2)});
            }
            return page;
        });
    }

    std::optional<BoardEntry> boardEntry(const RankedBoard& board,
                                         const std::string& userId) override {
        return read([&](Connection& c) -> std::optional<BoardEntry> {
            // The listed flag is not tested, so a user's own entry is found even when boardPage
            // leaves it out.
            Statement s = board.period == Period::All
                              ? c.prepare("SELECT name, score FROM ranked WHERE user_id=?3")
                              : c.prepare(
                                    "SELECT r.name, p.score FROM ranked_periods p JOIN ranked r "
                                    "USING(user_id) WHERE p.period=?1 AND p.start=?2 AND "
                                    "p.user_id=?3");
            s.bind(std::int64_t(board.period)).bind(board.start).bind(userId);
            if (!s.step()) return std::nullopt;
            return BoardEntry{userId, std::string(s.text(0)), s.integer(1)};
        });
    }

    std::int64_t boardCount(const RankedBoard& board, std::int64_t above,
                            bool listedOnly) override {
        return read([&](Connection& c) {
            // Counts scores strictly above the given one: of 300, 200 and 200, one is above 200.
            // IN (?3, 1) becomes (1, 1) or (0, 1), which names each value of listed outright, so
            // the index on listed and score can serve both cases. A period's count needs the join
            // only when the flag matters.
            Statement s = board.period == Period::All
                              ? c.prepare(
                                    "SELECT count(*) FROM ranked WHERE listed IN (?3, 1) AND "
                                    "score>?4")
                          : listedOnly
                              ? c.prepare(
                                    "SELECT count(*) FROM ranked_periods p JOIN ranked r "
                                    "USING(user_id) WHERE p.period=?1 AND p.start=?2 AND "
                                    "r.listed>=?3 AND p.score>?4")
                              : c.prepare(
                                    "SELECT count(*) FROM ranked_periods WHERE period=?1 AND "
                                    "start=?2 AND score>?4");
            s.bind(std::int64_t(board.period))
                .bind(board.start)
                .bind(std::int64_t(listedOnly))
                .bind(above);
            s.step();
            return s.integer(0);
        });
    }

    void check() override {
        read([](Connection& c) {
            // The result does not matter: the query makes SQLite read the database, and a failure
            // reaches the caller as an exception.
            Statement s = c.prepare("SELECT count(*) FROM sqlite_master");
            s.step();
            return 0;
        });
    }

  private:
    // A read on one of the pool's connections.
    template <class F>
    std::invoke_result_t<F&, Connection&> read(F&& f) {
        Connection* c = nullptr;
        {
            std::unique_lock lock(poolMutex_);
            // Waits at most the deadline for a connection, so when all are held by slow reads a
            // caller gets an error instead of hanging.
            if (!poolReady_.wait_for(lock, deadline_, [&] { return !idle_.empty(); })) {
                throw StoreUnavailable("no database connection came free in time");
            }
            // The connection given back last is taken first, as its page cache and prepared
            // statements are the likeliest to be of use.
            c = idle_.back();
            idle_.pop_back();
        }
        // Returns the connection however the read ends, by exception too. The Statements inside f
        // are gone by then, so the next user finds none open; f must therefore return copies and
        // not views of a row.
        struct Back {
            SqliteStore* store;
            Connection* c;
            ~Back() {
                {
                    std::lock_guard lock(store->poolMutex_);
                    store->idle_.push_back(c);
                }
                store->poolReady_.notify_one();
            }
        } back{this, c};
        try {
            return f(*c);
        } catch (const DbError& e) {
            // Only SQLite's failures are translated; an exception from the caller's own callback
            // passes through as it is.
            std::rethrow_exception(forCaller(e));
        }
    }

    // A write, run on the writer thread in the next group; returns once that group is
    // committed (or has failed). One still queued at its deadline is taken back unrun; one that
    // the writer has begun is waited for, since it works on the caller's values.
    struct Job {
        // The Job lives on the stack of the caller in write(), and the queue and the group hold
        // bare pointers to it. This is why write() may leave only after taking the job back or
        // seeing its promise answered.
        std::function<void(Connection&)> run;
        std::promise<void> done;
    };
    void write(std::function<void(Connection&)> run) {
        Job job{std::move(run), {}};
        std::future<void> done = job.done.get_future();
        {
            std::lock_guard lock(queueMutex_);
            queue_.push_back(&job);
        }
        queueReady_.notify_one();
        if (done.wait_for(deadline_) == std::future_status::timeout) {
            // Under the mutex the job is either still queued, so the writer cannot have it and it
            // may be dropped, or already in a group, so it must be waited for. Without the lock
            // the writer could take it between the look and the erase.
            std::lock_guard lock(queueMutex_);
            const auto it = std::find(queue_.begin(), queue_.end(), &job);
            if (it != queue_.end()) {
                queue_.erase(it);
                throw StoreUnavailable("the database did not take the write in time");
            }
        }
        // Returns when the group is committed, or throws what commit() stored for this job.
        done.get();
    }

    // Every half second, as much of the log as no reader still needs goes into the file, on a
    // connection of its own; the writer goes on meanwhile.
    void checkpointLoop(const std::string& file, bool durable) {
        std::unique_ptr<Connection> c;
        std::unique_lock lock(queueMutex_);
        // The wait lets go of the mutex while it sleeps and ends at once when the store is
        // stopping.
        while (!stopped_.wait_for(lock, kCheckpointEvery, [&] { return stopping_; })) {
            // The mutex is the one callers need to queue a write, so it must not be held during
            // the copying.
            lock.unlock();
            try {
                if (!c) c = std::make_unique<Connection>(file, durable);
                // PASSIVE copies what it can without waiting for readers or the writer; what a
                // reader still needs is left for a later round.
                c->exec("PRAGMA wal_checkpoint(PASSIVE)");
            } catch (const DbError&) {
                c.reset();  // the file is away for now: the next round tries again
            }
            lock.lock();
        }
    }

    void writeLoop() {
        for (;;) {
            std::vector<Job*> group;
            {
                std::unique_lock lock(queueMutex_);
                queueReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping, with nothing left to write
                // Whatever gathered during the previous commit goes together, so groups grow with
                // the load: forty waiting writes share one transaction and one sync. With 1500
                // waiting, 1024 go first and 476 next.
                const size_t n = std::min(queue_.size(), kMaxGroup);
                group.assign(queue_.begin(), queue_.begin() + long(n));
                queue_.erase(queue_.begin(), queue_.begin() + long(n));
            }
            // Run without the mutex, so that callers can queue the next group meanwhile.
            commit(group);
        }
    }

    // Runs a group of writes in one transaction, each in a savepoint of its own: a write whose
    // change throws is undone alone; a failure of SQLite undoes the whole group.
    void commit(const std::vector<Job*>& group) {
        // One slot for each job in the group; a slot left null means success.
        std::vector<std::exception_ptr> errors(group.size());
        try {
            writer_.exec("BEGIN IMMEDIATE");
            for (size_t i = 0; i < group.size(); ++i) {
                writer_.exec("SAVEPOINT job");
                try {
                    group[i]->run(writer_);
                } catch (const DbError&) {
                    // Has to come before the general handler, which would take a failure of SQLite
                    // for one job's own error and carry on with the group.
                    throw;
                } catch (...) {
                    errors[i] = std::current_exception();
                    // Undoes the job's changes but leaves the savepoint itself in place, which is
                    // why RELEASE follows on both paths.
                    writer_.exec("ROLLBACK TO job");
                }
                writer_.exec("RELEASE job");
            }
            writer_.exec("COMMIT");
        } catch (const DbError& e) {
            try {
                writer_.exec("ROLLBACK");
            } catch (const DbError&) {
                // SQLite has already rolled the transaction back
            }
            // Nothing of the group was stored, so every job gets this error, including those that
            // had run well and one whose own change had thrown.
            for (auto& error : errors) error = forCaller(e);
        }
        // Callers hear of success only after COMMIT. Once its promise is set, a caller may return
        // and its Job be gone, so a job must not be touched again after that.
        for (size_t i = 0; i < group.size(); ++i) {
            if (errors[i]) {
                group[i]->done.set_exception(errors[i]);
            } else {
                group[i]->done.set_value();
            }
        }
    }

    // Bounds how much one transaction holds, and so how long the first caller in a group waits for
    // the last.
    static constexpr size_t kMaxGroup = 1024;
    static constexpr std::chrono::milliseconds kCheckpointEvery{500};

    // The longest a read waits for a connection and a write waits in the queue; work that has
    // begun is not cut off by it.
    const std::chrono::milliseconds deadline_;
    Connection writer_;
    // Owns the pool's connections. idle_ holds plain pointers to those not in use, and poolMutex_
    // guards it.
    std::vector<std::unique_ptr<Connection>> readers_;
    std::vector<Connection*> idle_;
    std::mutex poolMutex_;
    std::condition_variable poolReady_;

    // Guarded, like stopping_, by queueMutex_. Jobs are taken from the front, so writes run in the
    // order they were queued.
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::condition_variable stopped_;  // for the checkpoints
    std::thread thread_;
    std::thread checkpointer_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const SqliteOptions& options, std::string& error) {
    try {
        // The constructor reports failure by throwing; here that becomes the null result and the
        // error text.
        return std::make_unique<SqliteStore>(options);
    } catch (const std::exception& e) {
        error = "cannot open the database " + options.file + ": " + e.what();
        return nullptr;
    }
}

}  // namespace cloud

namespace cloud {
namespace {

// The flags let it open a directory as well as a file, since both have to be synced when a file is
// put in place under a new name.
bool syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool backupSqliteStore(const std::string& file, const std::string& copy, std::string& error) {
    // The copy is built under another name in the same directory, because rename replaces a file
    // in one step only within one file system. An earlier backup thus stays whole until the new
    // one is complete. The process id keeps two programs making the same backup apart.
    const std::string temp = copy + ".new." + std::to_string(::getpid());
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    // Each caller's message is built before this body runs, so text taken from a SQLite handle is
    // already copied when the handle is closed. Handles already closed are set to null below so
    // that they are not closed twice.
    const auto fail = [&](const std::string& why) {
        error = why;
        if (to) sqlite3_close(to);
        if (from) sqlite3_close(from);
        ::unlink(temp.c_str());
        ::unlink((temp + "-journal").c_str());
        return false;
    };
    if (sqlite3_open_v2(file.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        return fail("cannot open the database " + file + ": " + sqlite3_errmsg(from));
    }
    sqlite3_busy_timeout(from, 5000);
    // the copy's own journal is made with the copy's mode, so both stay the owner's
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A file left over from an earlier run keeps its old mode through open(), so the mode is set
    // explicitly.
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0) ::close(fd);
        return fail("cannot write " + temp + ": " + std::strerror(errno));
    }
    ::close(fd);
    // Opened without SQLITE_OPEN_CREATE, so SQLite uses the file just made, with its mode, and
    // does not make one of its own.
    if (sqlite3_open_v2(temp.c_str(), &to, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        return fail("cannot write " + temp + ": " + sqlite3_errmsg(to));
    }
    // One step of every page: the copy is one read transaction of the source, so it is the
    // store as it stood at one moment, whatever the server writes meanwhile.
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return fail(std::string("cannot back up: ") + sqlite3_errmsg(to));
    int rc = sqlite3_backup_step(backup, -1);
    // Only a busy or locked file is worth another try: up to 500 sleeps of 10 ms, about 5 s
    // besides SQLite's own waiting. Any other result ends the loop at once.
    for (int tries = 0; (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && tries < 500; ++tries) {
        sqlite3_sleep(10);  // another program holds the file for a moment
        rc = sqlite3_backup_step(backup, -1);
    }
    // The backup must be finished on the failing path too, as SQLite will not close a connection
    // with one still open. The outcome is judged by the last step's result, where SQLITE_DONE
    // means every page was copied.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return fail(std::string("cannot back up: ") + sqlite3_errstr(rc));
    // Closed before the sync below, so that SQLite has finished with the file when it is synced
    // and renamed.
    if (sqlite3_close(to) != SQLITE_OK) {
        to = nullptr;
        return fail("cannot finish " + temp);
    }
    to = nullptr;
    sqlite3_close(from);
    from = nullptr;
    // The contents are synced before the rename; the other way round, a power loss could leave the
    // backup's name on a file whose pages never reached the disk.
    if (!syncPath(temp, O_RDONLY) || ::rename(temp.c_str(), copy.c_str()) != 0) {
        return fail("cannot write " + copy + ": " + std::strerror(errno));
    }
    // The new name is an entry in the directory, which needs a sync of its own. A bare file name
    // has no parent path, so the current directory is used. The result is not checked, as the
    // finished copy is already in place.
    const std::string dir = std::filesystem::path(copy).parent_path().string();
    syncPath(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY);
    return true;
}

}  // namespace cloud
