/*
 * Stores accounts, sign-in codes and tokens, a tree of JSON texts, ranked boards and verified
 * games in PostgreSQL. Opening brings the schema up to date before a store object exists, so the
 * methods can take every table and column for granted. Each public call then hands a lambda to
 * `read` or `write`, which borrow a connection from the pool and turn a lost database into
 * StoreUnavailable. No data is cached here: the pool is the one thing calls share, and row locks,
 * unique keys and single statements settle races between servers. A lambda may be run again after
 * a dropped connection or a conflict, so its results must survive a second run.
 */
#include "cloud/postgres/pg_store.h"

#include <array>
#include <unordered_map>

#include "cloud/postgres/pg_pool.h"

namespace cloud {

namespace {

using pg::Connection;

// The schema, one step per version. A database at version N gets steps N+1.. at start, all in
// one transaction; a step once released is never edited, only followed by another.
// Keys sort in byte order ("C"), whatever the database's own collation.
constexpr std::array kMigrations = {
    R"sql(
    CREATE TABLE tree (
        top text COLLATE "C" NOT NULL,
        key text COLLATE "C" NOT NULL,
        json text NOT NULL,
        PRIMARY KEY (top, key)
    );
    CREATE TABLE players (
        id text PRIMARY KEY,
        secret_hash bytea NOT NULL UNIQUE,
        name text NOT NULL
    );
    CREATE TABLE users (
        id text PRIMARY KEY,
        player_id text NOT NULL UNIQUE REFERENCES players (id),
        display_name text NOT NULL
    );
    CREATE TABLE auth_codes (
        code_hash bytea PRIMARY KEY,
        player_id text NOT NULL REFERENCES players (id),
        expires_at bigint NOT NULL
    );
    CREATE INDEX auth_codes_expiry ON auth_codes (expires_at);
    CREATE TABLE refresh_tokens (
        token_hash bytea PRIMARY KEY,
        user_id text NOT NULL REFERENCES users (id),
        issued_at bigint NOT NULL,
        revoked boolean NOT NULL DEFAULT false
    );
    )sql",
    // Each account keeps a few live tokens and codes, so both are looked up by their owner;
    // tokens come in the order they were issued, and revoked ones are no longer kept.
    R"sql(
    ALTER TABLE refresh_tokens ADD COLUMN seq bigserial;
    CREATE INDEX refresh_tokens_user ON refresh_tokens (user_id, seq);
    CREATE INDEX auth_codes_player ON auth_codes (player_id, expires_at);
    DELETE FROM refresh_tokens WHERE revoked;
    )sql",
    // Players who registered and have not signed in yet, oldest first: forgotten after a while.
    R"sql(
    CREATE TABLE unconfirmed_players (
        player_id text PRIMARY KEY REFERENCES players (id) ON DELETE CASCADE,
        registered_at bigint NOT NULL
    );
    CREATE INDEX unconfirmed_players_age ON unconfirmed_players (registered_at);
    )sql",
    // The ranked leaderboard with its change numbers: servers follow each other's rankings by
    // asking for the changes after the last one they took in. The number comes from one row
    // that each ranking locks until it commits, so numbers are given in the order of commit
    // and no server skips a change that committed late.
    R"sql(
    CREATE TABLE ranked (
        user_id text COLLATE "C" PRIMARY KEY,
        name text NOT NULL,
        score bigint NOT NULL,
        listed boolean NOT NULL,
        seq bigint NOT NULL
    );
    CREATE INDEX ranked_changes ON ranked (seq);
    CREATE TABLE ranked_counter (last bigint NOT NULL);
    INSERT INTO ranked_counter VALUES (0);
    )sql",
    // Finding a listed player by name, ASCII letters in either case.
    R"sql(
    CREATE INDEX ranked_names ON ranked (lower(name COLLATE "C"));
    )sql",
    // Boards of a day and of a week beside the all-time one, equal scores in the order they
    // were reached: the entries ranked before are taken as reached at their last change. A
    // period's entry changes only when its score rises, so the number it was reached at is its
    // change number.
    R"sql(
    ALTER TABLE ranked ADD COLUMN reached bigint;
    UPDATE ranked SET reached = seq;
    ALTER TABLE ranked ALTER COLUMN reached SET NOT NULL;
    CREATE INDEX ranked_order ON ranked (listed, score DESC, reached, user_id);
    CREATE TABLE ranked_periods (
        period smallint NOT NULL,
        start bigint NOT NULL,
        user_id text COLLATE "C" NOT NULL,
        score bigint NOT NULL,
        reached bigint NOT NULL,
        PRIMARY KEY (period, start, user_id)
    );
    CREATE INDEX ranked_periods_changes ON ranked_periods (reached);
    CREATE INDEX ranked_periods_order ON ranked_periods (period, start, score DESC, reached, user_id);
    )sql",
    // Verified games: the tickets games are seeded from (each used once, from any server), the
    // verdicts on games sent, and the best game of each ranked player, which every server serves.
    R"sql(
    CREATE TABLE tickets (
        id text PRIMARY KEY,
        user_id text NOT NULL,
        seed bigint NOT NULL,
        issued_at bigint NOT NULL,
        expires_at bigint NOT NULL,
        used boolean NOT NULL DEFAULT false
    );
    CREATE INDEX tickets_expiry ON tickets (expires_at);
    CREATE TABLE verdicts (
        id text PRIMARY KEY,
        user_id text NOT NULL,
        status text NOT NULL,
        claimed bigint NOT NULL,
        score bigint NOT NULL,
        reason text NOT NULL,
        updated_at bigint NOT NULL
    );
    CREATE INDEX verdicts_age ON verdicts (updated_at);
    CREATE TABLE kept_replays (
        user_id text PRIMARY KEY,
        score bigint NOT NULL,
        replay bytea NOT NULL
    );
    )sql",
};

// Entries forgotten per ranking once their board's period is past keeping.
constexpr std::int64_t kForgottenPerRanking = 256;

// Any number outside the ones other programs on the database might pick: servers starting
// together take turns migrating under this lock.
constexpr std::int64_t kMigrationLock = 0x59756d626c6572;

// Brings the schema to the last step and returns an empty string, or returns the reason it will
// not. With seven steps, a database at version 3 runs kMigrations[3] to kMigrations[6], which are
// steps 4 to 7. Everything is one transaction, so a step that fails takes the earlier ones back
// with it and the version stays 3.
std::string migrate(pg::Pool& pool) {
    std::string error;
    pool.transaction([&](Connection& c) {
        // Taken before anything else, since even creating the version table could collide with
        // another server doing the same. PostgreSQL lets the lock go when the transaction ends, so
        // the next server reads the version only after this one's steps are committed or undone.
        c.exec("SELECT pg_advisory_xact_lock($1)", {kMigrationLock});
        c.command("CREATE TABLE IF NOT EXISTS yumbler_schema (version integer NOT NULL)");
        auto r = c.exec("SELECT max(version) FROM yumbler_schema");
        // max() over an empty table still answers one row, holding NULL: a new database counts as
        // version 0 and gets every step.
        std::int64_t version = r.null(0, 0) ? 0 : r.integer(0, 0);
        if (version > std::int64_t(kMigrations.size())) {
            error = "the database's schema (version " + std::to_string(version) +
                    ") is newer than this server knows";
            // A plain return, not a throw: the transaction commits without having run a step, and
            // the caller learns of the refusal from `error`.
            return;
        }
        // A step holds several statements, which only the simple protocol behind `command` accepts
        // at once; `exec` prepares its text, and a prepared text may hold just one.
        for (auto v = size_t(version); v < kMigrations.size(); ++v) c.command(kMigrations[v]);
        // The old version is replaced rather than added to, so the table holds one row. When no
        // step was due, the same number is written back.
        c.exec("DELETE FROM yumbler_schema");
        c.exec("INSERT INTO yumbler_schema VALUES ($1)", {std::int64_t(kMigrations.size())});
    });
    return error;
}

// A child that another server inserted between our read and our write: read again.
struct Raced {};

// Safe to share between request threads because it has no state of its own beyond the pool, which
// does its own locking. Lambdas assign their results or clear them first instead of adding to what
// an earlier run left. The SQL must stay string literals, since a connection finds its prepared
// statements by the literal's address.
class PostgresStore : public Store {
  public:
    // Takes over a pool whose database `migrate` has already brought up to date; nothing here
    // checks the schema again.
    explicit PostgresStore(std::unique_ptr<pg::Pool> pool) : pool_(std::move(pool)) {}

    std::optional<std::string> child(const std::string& top, const std::string& key) override {
        std::optional<std::string> json;
        read([&](Connection& c) {
            auto r = c.exec("SELECT json FROM tree WHERE top = $1 AND key = $2", {top, key});
            // Copied out, because text() only points into the result, which is freed at the end of
            // the lambda.
            if (r.rows()) json = std::string(r.text(0, 0));
        });
        return json;
    }

    // Calls `each` in byte order of the keys while the connection is still held. The views are
    // good only during the call, so a caller that wants to keep one must copy it, and a callback
    // that uses the store itself takes a second connection.
    void children(const std::string& top,
                  const std::function<void(std::string_view, std::string_view)>& each) override {
        read([&](Connection& c) {
            auto r = c.exec("SELECT key, json FROM tree WHERE top = $1 ORDER BY key", {top});
            // The whole answer has arrived before the first call, so a connection that drops
            // during the query and is replaced does not give a child twice.
            for (int i = 0, n = r.rows(); i < n; ++i) each(r.text(i, 0), r.text(i, 1));
        });
    }

    // Repeats the transaction until it is not overtaken by another server's insert. `change` may
    // therefore be called several times, each time with the value read afresh, and should do
    // nothing but compute the new value. It runs while the row is locked, so a slow one holds up
    // other writers of that child.
    void updateChild(const std::string& top, const std::string& key,
                     const Change& change) override {
        for (;;) {
            try {
                // Raced leaves Pool::transaction by its catch-all, which rolls back and releases
                // the connection first, and `guard` lets it through. Each new round is a new
                // transaction with a full deadline.
                write([&](Connection& c) { update(c, top, key, change); });
                return;
            } catch (const Raced&) {
            }
        }
    }

    // Gives the player belonging to `secretHash`, made now if there is none. Registering twice is
    // harmless: if the first call made id A, a second with the same hash and new id B inserts
    // nothing and returns A with the name stored then.
    Player registerPlayer(const std::string& secretHash, const std::string& newId,
                          const std::string& name, std::int64_t now,
                          std::int64_t forgetBefore) override {
        // A transaction of its own, done first, so that a sweep that fails does not undo the
        // registration.
        forgetUnconfirmed(forgetBefore);
        Player p;
        write([&](Connection& c) {
            // Only a row really inserted counts as affected. A player who was there already must
            // not be put among the unconfirmed again, or one who has signed in would be listed for
            // forgetting.
            if (c.exec("INSERT INTO players (id, secret_hash, name) VALUES ($1, $2, $3) "
                       "ON CONFLICT (secret_hash) DO NOTHING",
                       {newId, secretHash, name})
                    .affected() > 0)
                c.exec("INSERT INTO unconfirmed_players (player_id, registered_at) VALUES ($1, $2)",
                       {newId, now});
        });
        // Read back by the hash and not by `newId`, as the row may be an older one or one that
        // another server inserted at the same moment.
        read([&](Connection& c) {
            auto r = c.exec("SELECT id, name FROM players WHERE secret_hash = $1", {secretHash});
            if (!r.rows()) throw std::runtime_error("database: the player was not kept");
            p = {std::string(r.text(0, 0)), secretHash, std::string(r.text(0, 1))};
        });
        return p;
    }

    std::optional<Player> player(const std::string& id) override {
        std::optional<Player> p;
        read([&](Connection& c) {
            auto r = c.exec("SELECT secret_hash, name FROM players WHERE id = $1", {id});
            // The hash needs bytes(), not text(): results come in text format, where a bytea
            // column is escaped.
            if (r.rows()) p = Player{id, r.bytes(0, 0), std::string(r.text(0, 1))};
        });
        return p;
    }

    void setPlayerName(const std::string& id, const std::string& name) override {
        write([&](Connection& c) {
            // An unknown id matches no row and the call ends quietly, unlike setDisplayName, which
            // reports it.
            c.exec("UPDATE players SET name = $2 WHERE id = $1", {id, name});
        });
    }

    // The player's row is locked first, so that two sign-ins of one player through two
    // servers keep no more than `keep` codes between them.
    void addAuthCode(const std::string& codeHash, const std::string& playerId,
                     std::int64_t expiresAt, std::int64_t now, size_t keep) override {
        write([&](Connection& c) {
            c.exec("SELECT 1 FROM players WHERE id = $1 FOR UPDATE", {playerId});
            // The DELETE in WITH runs to its end although nothing refers to `gone`. It clears
            // expired codes of all players, not just this one. An unknown player has no row for
            // the lock above to take, and the insert then fails on the foreign key.
            c.exec(
                "WITH gone AS (DELETE FROM auth_codes WHERE expires_at <= $4) "
                "INSERT INTO auth_codes (code_hash, player_id, expires_at) VALUES ($1, $2, $3)",
                {codeHash, playerId, expiresAt, now});
            // A separate statement, so that it sees the code just inserted. With `keep` 2 and
            // codes expiring at 100, 200 and 300, the one at 100 goes. Expiry decides, not the
            // order of adding; the hash settles equal expiries, so the choice is a definite one.
            c.exec(
                "DELETE FROM auth_codes WHERE player_id = $1 AND code_hash NOT IN (SELECT "
                "code_hash FROM auth_codes WHERE player_id = $1 ORDER BY expires_at DESC, "
                "code_hash LIMIT $2)",
                {playerId, std::int64_t(keep)});
        });
    }

    // One DELETE: whichever server's statement takes the row's lock first removes it and sees
    // it; every other waits, finds nothing and gets no player.
    std::optional<std::string> redeemAuthCode(const std::string& codeHash,
                                              std::int64_t now) override {
        std::optional<std::string> playerId;
        write([&](Connection& c) {
            auto r = c.exec(
                "DELETE FROM auth_codes WHERE code_hash = $1 RETURNING player_id, expires_at",
                {codeHash});
            // The row is gone whether or not the code was still good, so a late try uses it up
            // too. A code is expired at its very second: with expires_at 100 it works at 99 and
            // not at 100, matching the `<=` by which addAuthCode clears.
            if (r.rows() && r.integer(0, 1) > now) playerId = std::string(r.text(0, 0));
        });
        return playerId;
    }

    // Gives the player's user, made on the first sign-in. Later calls keep the first id and
    // display name and ignore the ones passed, since the insert does nothing when player_id is
    // taken.
    User userForPlayer(const std::string& playerId, const std::string& newId,
                       const std::string& displayName) override {
        User u;
        write([&](Connection& c) {
            // In the same transaction as the insert: the player stops being up for forgetting
            // exactly when the user exists. If one were committed without the other, a player
            // without a user could escape the sweep for good.
            c.exec("DELETE FROM unconfirmed_players WHERE player_id = $1", {playerId});
            c.exec(
                "INSERT INTO users (id, player_id, display_name) VALUES ($1, $2, $3) "
                "ON CONFLICT (player_id) DO NOTHING",
                {newId, playerId, displayName});
        });
        read([&](Connection& c) {
            auto r = c.exec("SELECT id, display_name FROM users WHERE player_id = $1", {playerId});
            if (!r.rows()) throw std::runtime_error("database: the user was not kept");
            u = {std::string(r.text(0, 0)), playerId, std::string(r.text(0, 1))};
        });
        return u;
    }

    std::optional<User> user(const std::string& id) override {
        std::optional<User> u;
        read([&](Connection& c) {
            auto r = c.exec("SELECT player_id, display_name FROM users WHERE id = $1", {id});
            if (r.rows()) u = User{id, std::string(r.text(0, 0)), std::string(r.text(0, 1))};
        });
        return u;
    }

    bool setDisplayName(const std::string& userId, const std::string& name) override {
        bool found = false;
        write([&](Connection& c) {
            // PostgreSQL counts the rows an UPDATE matched, even if the name is the same as
            // before, so false means that there is no such user.
            found = c.exec("UPDATE users SET display_name = $2 WHERE id = $1", {userId, name})
                        .affected() > 0;
        });
        return found;
    }

    void addRefreshToken(const std::string& tokenHash, const std::string& userId,
                         std::int64_t issuedAt, size_t keep) override {
        write([&](Connection& c) {
            // Locks the user's row as addAuthCode locks the player's: sign-ins of one user take
            // turns, so each sees the tokens of the one before and no more than `keep` are left.
            c.exec("SELECT 1 FROM users WHERE id = $1 FOR UPDATE", {userId});
            c.exec(
                "INSERT INTO refresh_tokens (token_hash, user_id, issued_at) VALUES ($1, $2, $3)",
                {tokenHash, userId, issuedAt});
            // Sorted by `seq` and not by issued_at, which may be equal for two tokens. The number
            // is drawn under the lock, so the new token has the user's highest: with `keep` 2 and
            // tokens 5, 8 and 9, token 5 is deleted.
            c.exec(
                "DELETE FROM refresh_tokens WHERE user_id = $1 AND seq NOT IN (SELECT seq FROM "
                "refresh_tokens WHERE user_id = $1 ORDER BY seq DESC LIMIT $2)",
                {userId, std::int64_t(keep)});
        });
    }

    std::optional<std::string> refreshTokenUser(const std::string& tokenHash) override {
        std::optional<std::string> userId;
        read([&](Connection& c) {
            auto r =
                c.exec("SELECT user_id FROM refresh_tokens WHERE token_hash = $1 AND NOT revoked",
                       {tokenHash});
            if (r.rows()) userId = std::string(r.text(0, 0));
        });
        return userId;
    }

    bool revokeRefreshToken(const std::string& tokenHash) override {
        bool revoked = false;
        write([&](Connection& c) {
            // Revoking deletes the row. Of two calls with one token, the second waits for the
            // first, finds nothing and answers false, so only one caller can act on the token.
            revoked = c.exec("DELETE FROM refresh_tokens WHERE token_hash = $1 AND NOT revoked",
                             {tokenHash})
                          .affected() > 0;
        });
        return revoked;
    }

    // A ranking's entries on all three boards share its number.
    void rankScore(const Ranked& entry, std::int64_t forgetBefore) override {
        write([&](Connection& c) {
            // `n` draws one number and both inserts use it. In `ranked`, SET reads the old row
            // throughout: with 500 reached at 7 stored, a 400 numbered 9 sets seq 9 but keeps 500
            // and 7, while a 600 numbered 10 becomes 600 reached at 10. An equal score keeps its
            // earlier place. Name and listing are taken from every ranking. Period rows change
            // only for a higher score. The casts are needed because bare parameters in VALUES
            // would be taken as text.
            c.exec(
                "WITH n AS (UPDATE ranked_counter SET last = last + 1 RETURNING last), "
                "r AS (INSERT INTO ranked (user_id, name, score, listed, seq, reached) "
                "SELECT $1, $2, $3, $4, last, last FROM n ON CONFLICT (user_id) DO UPDATE SET "
                "name = excluded.name, listed = excluded.listed, seq = excluded.seq, "
                "reached = CASE WHEN excluded.score > ranked.score THEN excluded.reached "
                "ELSE ranked.reached END, score = greatest(ranked.score, excluded.score)) "
                "INSERT INTO ranked_periods (period, start, user_id, score, reached) "
                "SELECT p, s, $1, $3, last FROM n, (VALUES (1, $5::bigint), (2, $6::bigint)) "
                "AS v (p, s) ON CONFLICT (period, start, user_id) DO UPDATE SET "
                "score = excluded.score, reached = excluded.reached "
                "WHERE excluded.score > ranked_periods.score",
                {entry.userId, entry.name, entry.score, entry.listed,
                 boardAt(Period::Day, entry.at).start, boardAt(Period::Week, entry.at).start});
            // A period goes once its end, start plus length, is before `forgetBefore`. With a
            // length of 100, a start at 300 is kept when `forgetBefore` is 400 and goes at 401.
            // The limit keeps each ranking's share of the work small; what is left over waits for
            // later rankings.
            c.exec(
                "DELETE FROM ranked_periods WHERE (period, start, user_id) IN (SELECT period, "
                "start, user_id FROM ranked_periods WHERE (period = 1 AND start < $1) OR "
                "(period = 2 AND start < $2) LIMIT $3)",
                {forgetBefore - periodSeconds(Period::Day),
                 forgetBefore - periodSeconds(Period::Week), kForgottenPerRanking});
        });
    }

    // Changes whether a ranked player is listed and, if `name` is given, the name. Scores and
    // `reached` stay, so the player's place among equals does too. Only the all-time row gets a
    // new number, so followers of the change feed learn of the new listing from that row and not
    // from the day and week ones.
    void relistRanked(const std::string& userId, const std::optional<std::string>& name,
                      bool listed) override {
        write([&](Connection& c) {
            // For a player who was never ranked `r` is empty, the counter is not moved, `n` gives
            // no row and the UPDATE joins nothing. Without a name, $2 is false and the placeholder
            // in $3 is not used.
            c.exec(
                "WITH r AS (SELECT 1 FROM ranked WHERE user_id = $1), "
                "n AS (UPDATE ranked_counter SET last = last + 1 WHERE EXISTS (SELECT 1 FROM r) "
                "RETURNING last) "
                "UPDATE ranked SET name = CASE WHEN $2 THEN $3 ELSE name END, listed = $4, "
                "seq = n.last FROM n WHERE user_id = $1",
                {userId, name.has_value(), name.value_or(""), listed});
        });
    }

    // Reads the changes numbered above `after`, in the order of their numbers, from all the boards
    // together. They are gathered first and handed on once the connection is back in the pool.
    std::int64_t rankedSince(std::int64_t after, std::int64_t limit,
                             const std::function<void(const RankedChange&)>& each) override {
        std::vector<std::pair<std::int64_t, RankedChange>> changes;
        read([&](Connection& c) {
            // ORDER BY 7 counts from one, so it is the change number, read below as column 6. A
            // period row has `reached` twice, as its place among equals and as its change number.
            // Both halves of the UNION must keep the same columns in the same order.
            auto r = c.exec(
                "SELECT 0, 0, user_id, score, listed, reached, seq, name FROM ranked WHERE seq > $1 "
                "UNION ALL SELECT p.period, p.start, p.user_id, p.score, r.listed, p.reached, "
                "p.reached, r.name FROM ranked_periods p JOIN ranked r USING (user_id) "
                "WHERE p.reached > $1 ORDER BY 7 LIMIT $2",
                {after, limit});
            changes.clear();
            for (int i = 0, n = r.rows(); i < n; ++i) {
                // Period is cast straight from the number in the query: 0 is the all-time board, 1
                // the day and 2 the week. The same values are stored in ranked_periods, so the
                // enum cannot be renumbered without changing the data.
                changes.push_back({r.integer(i, 6),
                                   {{Period(r.integer(i, 0)), r.integer(i, 1)},
                                    std::string(r.text(i, 2)),
                                    r.integer(i, 3),
                                    r.text(i, 4) == "t",
                                    r.integer(i, 5)}});
                changes.back().second.name = std::string(r.text(i, 7));
            }
        });
        // One ranking can give three rows with the same number, and LIMIT may cut between them:
        // numbers 5, 5, 5, 6, 6, 6 with a limit of 4 end in the middle of 6. That is why the rows
        // go on with their numbers, and with `after` and `limit`, instead of straight to `each`.
        return giveWholeChanges(changes, after, limit, each);
    }

    // One round trip for a page: the ids go as one text, split on a control character, which
    // no key holds.
    std::vector<std::string> rankedNames(const std::vector<std::string>& userIds) override {
        std::string joined;
        // The separator follows each id, the last one too, so "a" and "b" split into a, b and an
        // empty piece at the end.
        for (const std::string& id : userIds) (joined += id) += '\x1f';
        std::unordered_map<std::string, std::string> found;
        read([&](Connection& c) {
            auto r = c.exec(
                "SELECT user_id, name FROM ranked WHERE user_id = "
                "ANY(string_to_array($1, chr(31)))",
                {joined});
            for (int i = 0, n = r.rows(); i < n; ++i) found.emplace(r.text(i, 0), r.text(i, 1));
        });
        std::vector<std::string> names;
        // Rows come back in no particular order, so the names are laid out again by `userIds`: one
        // name for each id, at the same index, repeated ids included. An id without a row gets an
        // empty name, which operator[] makes on the spot.
        for (const std::string& id : userIds) names.push_back(found[id]);
        return names;
    }

    void addTicket(const Ticket& t, std::int64_t now) override {
        write([&](Connection& c) {
            // Each new ticket also clears the expired ones of all users, so the table needs no
            // separate cleaning. bigint is signed, so a seed above its range is stored as a
            // negative number: 2^64 - 1 becomes -1, and `ticket` casts it back to the same seed.
            c.exec(
                "WITH gone AS (DELETE FROM tickets WHERE expires_at <= $6) INSERT INTO tickets "
                "(id, user_id, seed, issued_at, expires_at) VALUES ($1, $2, $3, $4, $5)",
                {t.id, t.userId, std::int64_t(t.seed), t.issuedAt, t.expiresAt, now});
        });
    }

    // Gives the ticket as it stands, with its times and its used mark. An expired one is still
    // found until some addTicket clears it, so the caller has to compare the times.
    std::optional<Ticket> ticket(const std::string& id) override {
        std::optional<Ticket> t;
        read([&](Connection& c) {
            auto r = c.exec(
                "SELECT user_id, seed, issued_at, expires_at, used FROM tickets WHERE id = $1",
                {id});
            if (r.rows())
                t = Ticket{id, std::string(r.text(0, 0)), std::uint64_t(r.integer(0, 1)),
                           r.integer(0, 2), r.integer(0, 3), r.text(0, 4) == "t"};
        });
        return t;
    }

    // One UPDATE: whichever server's statement takes the row's lock first marks it; every other
    // waits, then finds it used.
    bool useTicket(const std::string& id) override {
        bool used = false;
        write([&](Connection& c) {
            // RETURNING gives a row only if this statement did the marking. False covers an
            // unknown ticket as well as one already used.
            used = c.exec("UPDATE tickets SET used = true WHERE id = $1 AND NOT used RETURNING 1",
                          {id})
                       .rows() > 0;
        });
        return used;
    }

    // Makes a ticket usable again by taking back the mark useTicket set. If the ticket has been
    // cleared meanwhile, nothing happens.
    void returnTicket(const std::string& id) override {
        write([&](Connection& c) { c.exec("UPDATE tickets SET used = false WHERE id = $1", {id}); });
    }

    void putVerdict(const Verdict& v, std::int64_t now, std::int64_t forgetBefore) override {
        write([&](Connection& c) {
            c.exec("DELETE FROM verdicts WHERE updated_at < $1", {forgetBefore});
            // Only a row still 'pending' can be overwritten, so the first final verdict stands and
            // a later or repeated one for the same id is dropped without an error. The user and
            // the claimed score stay as first written, since the update does not set them.
            c.exec(
                "INSERT INTO verdicts (id, user_id, status, claimed, score, reason, updated_at) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (id) DO UPDATE SET "
                "status = excluded.status, score = excluded.score, reason = excluded.reason, "
                "updated_at = excluded.updated_at WHERE verdicts.status = 'pending'",
                {v.id, v.userId, v.status, v.claimed, v.score, v.reason, now});
        });
    }

    std::optional<Verdict> verdict(const std::string& id) override {
        std::optional<Verdict> v;
        read([&](Connection& c) {
            auto r = c.exec(
                "SELECT user_id, status, claimed, score, reason FROM verdicts WHERE id = $1", {id});
            if (r.rows())
                v = Verdict{id, std::string(r.text(0, 0)), std::string(r.text(0, 1)),
                            r.integer(0, 2), r.integer(0, 3), std::string(r.text(0, 4))};
        });
        return v;
    }

    // Keeps `replay` if it beats the one stored for the user, and tells whether it did. With 500
    // stored, another 500 is refused and 501 replaces it.
    bool keepReplay(const std::string& userId, std::int64_t score,
                    std::string_view replay) override {
        bool kept = false;
        write([&](Connection& c) {
            // Comparing and replacing are one statement under the row's lock, so of two servers
            // sending at once the higher score remains whichever comes first. When the WHERE
            // fails, RETURNING gives no row and `kept` is false.
            kept = c.exec(
                        "INSERT INTO kept_replays (user_id, score, replay) VALUES ($1, $2, $3) "
                        "ON CONFLICT (user_id) DO UPDATE SET score = excluded.score, "
                        "replay = excluded.replay WHERE excluded.score > kept_replays.score "
                        "RETURNING 1",
                        {userId, score, replay})
                       .rows() > 0;
        });
        return kept;
    }

    std::optional<std::string> keptReplay(const std::string& userId) override {
        std::optional<std::string> bytes;
        read([&](Connection& c) {
            auto r = c.exec("SELECT replay FROM kept_replays WHERE user_id = $1", {userId});
            if (r.rows()) bytes = r.bytes(0, 0);
        });
        return bytes;
    }

    std::int64_t lastRankedChange() override {
        std::int64_t last = 0;
        read([&](Connection& c) {
            // Looking at `ranked` alone is enough: a period row's number was given to the same
            // player's all-time row in the same statement, and that row's number only grows. An
            // empty table gives 0 instead of NULL.
            last = c.exec("SELECT coalesce(max(seq), 0) FROM ranked").integer(0, 0);
        });
        return last;
    }

    // Gives a board's entries, unlisted ones included, in pages by user id. The caller passes the
    // last id it got as `afterUser`; a return below `limit` means the end. Going on from an id
    // rather than an offset means that entries added between pages do not shift the rest.
    std::int64_t boardEntries(const RankedBoard& board, const std::string& afterUser,
                              std::int64_t limit,
                              const std::function<void(const RankedChange&)>& each) override {
        std::vector<RankedChange> page;
        read([&](Connection& c) {
            // Both forms use $1 and $2 alike and yield the same four columns, so one loop reads
            // either. The ids compare and sort in byte order by the column's collation, so `>` and
            // ORDER BY agree on what comes next.
            auto r = board.period == Period::All
                         ? c.exec(
                               "SELECT user_id, score, listed, reached FROM ranked WHERE "
                               "user_id > $1 ORDER BY user_id LIMIT $2",
                               {afterUser, limit})
                         : c.exec(
                               "SELECT p.user_id, p.score, r.listed, p.reached FROM "
                               "ranked_periods p JOIN ranked r USING (user_id) WHERE "
                               "p.user_id > $1 AND p.period = $3 AND p.start = $4 ORDER BY "
                               "p.user_id LIMIT $2",
                               {afterUser, limit, std::int64_t(board.period), board.start});
            page.clear();
            for (int i = 0, n = r.rows(); i < n; ++i) {
                page.push_back({board, std::string(r.text(i, 0)), r.integer(i, 1),
                                r.text(i, 2) == "t", r.integer(i, 3)});
            }
        });
        // Called after the connection has gone back to the pool, so a slow callback, or one that
        // uses the store, holds none.
        for (const RankedChange& change : page) each(change);
        return std::int64_t(page.size());
    }

    // A page of listed players, best first. Of two with 500, the one who reached it at number 7
    // comes before the one at 9, and the user id settles what is still equal. With a 600 on the
    // board too, offset 1 and limit 1 give the player at 7.
    std::vector<BoardEntry> boardPage(const RankedBoard& board, std::int64_t offset,
                                      std::int64_t limit) override {
        std::vector<BoardEntry> page;
        read([&](Connection& c) {
            auto r = board.period == Period::All
                         ? c.exec(
                               "SELECT user_id, name, score FROM ranked WHERE listed ORDER BY "
                               "score DESC, reached, user_id LIMIT $1 OFFSET $2",
                               {limit, offset})
                         : c.exec(
                               "SELECT p.user_id, r.name, p.score FROM ranked_periods p JOIN "
                               "ranked r USING (user_id) WHERE p.period = $3 AND p.start = $4 "
                               "AND r.listed ORDER BY p.score DESC, p.reached, p.user_id "
                               "LIMIT $1 OFFSET $2",
                               {limit, offset, std::int64_t(board.period), board.start});
            page.clear();
            for (int i = 0, n = r.rows(); i < n; ++i) {
                page.push_back(
                    {std::string(r.text(i, 0)), std::string(r.text(i, 1)), r.integer(i, 2)});
            }
        });
        return page;
    }

    // One player's entry on a board, whether listed or not; nullopt if the player has none there.
    // A player can be on the all-time board and missing from today's.
    std::optional<BoardEntry> boardEntry(const RankedBoard& board,
                                         const std::string& userId) override {
        std::optional<BoardEntry> entry;
        read([&](Connection& c) {
            auto r = board.period == Period::All
                         ? c.exec("SELECT name, score FROM ranked WHERE user_id = $1", {userId})
                         : c.exec(
                               "SELECT r.name, p.score FROM ranked_periods p JOIN ranked r "
                               "USING (user_id) WHERE p.user_id = $1 AND p.period = $2 AND "
                               "p.start = $3",
                               {userId, std::int64_t(board.period), board.start});
            entry.reset();
            if (r.rows()) entry = BoardEntry{userId, std::string(r.text(0, 0)), r.integer(0, 1)};
        });
        return entry;
    }

    // Counts the entries with a score strictly above `above`. For 600, 500 and 500, asking above
    // 500 gives 1, so both equal players have one ahead of them; the order in which they reached
    // the score plays no part.
    std::int64_t boardCount(const RankedBoard& board, std::int64_t above,
                            bool listedOnly) override {
        std::int64_t count = 0;
        read([&](Connection& c) {
            // `listed OR NOT $2` lets one statement serve both cases on the all-time board. Period
            // rows do not hold the listing, so there the join with `ranked` is made only when it
            // matters.
            auto r = board.period == Period::All
                         ? c.exec(
                               "SELECT count(*) FROM ranked WHERE score > $1 AND (listed OR "
                               "NOT $2)",
                               {above, listedOnly})
                     : listedOnly
                         ? c.exec(
                               "SELECT count(*) FROM ranked_periods p JOIN ranked r USING "
                               "(user_id) WHERE p.score > $1 AND r.listed AND p.period = $2 "
                               "AND p.start = $3",
                               {above, std::int64_t(board.period), board.start})
                         : c.exec(
                               "SELECT count(*) FROM ranked_periods WHERE score > $1 AND "
                               "period = $2 AND start = $3",
                               {above, std::int64_t(board.period), board.start});
            count = r.integer(0, 0);
        });
        return count;
    }

    void check() override {
        // The smallest question that needs an answer from the database. It goes through the pool
        // like any read, so a dropped idle connection is replaced once before the check fails.
        read([](Connection& c) { c.exec("SELECT 1"); });
    }

  private:
    // Players made before `before` who never signed in, with their codes. A player whose first
    // sign-in another server is committing just now keeps its row (the user refers to it) and
    // fails this sweep alone, which the next registration tries again.
    void forgetUnconfirmed(std::int64_t before) {
        // A refused statement ends the sweep but not the registration that called it. A lost
        // database is a different matter: it leaves `write` as StoreUnavailable, which this catch
        // does not stop.
        try {
            write([&](Connection& c) {
                // Codes go first, because they refer to players without a cascade and would keep
                // the next statement from deleting their player.
                c.exec(
                    "DELETE FROM auth_codes WHERE player_id IN (SELECT player_id FROM "
                    "unconfirmed_players WHERE registered_at < $1)",
                    {before});
                // The rows in unconfirmed_players go along by their ON DELETE CASCADE. Players
                // with a user are passed over, as the user's reference would make the whole
                // statement fail.
                c.exec(
                    "DELETE FROM players WHERE id IN (SELECT player_id FROM unconfirmed_players "
                    "WHERE registered_at < $1) AND NOT EXISTS (SELECT 1 FROM users WHERE "
                    "users.player_id = players.id)",
                    {before});
            });
        } catch (const pg::Failed&) {
        }
    }

    // The child's row is locked from the read to the write, so concurrent changes of one child
    // apply one after the other; an absent child has no row to lock, so an insert that finds
    // one made meanwhile starts over.
    static void update(Connection& c, const std::string& top, const std::string& key,
                       const Change& change) {
        auto r = c.exec("SELECT json FROM tree WHERE top = $1 AND key = $2 FOR UPDATE", {top, key});
        std::optional<std::string> current;
        if (r.rows()) current = std::string(r.text(0, 0));
        // `change` gets nullopt for an absent child and returns nullopt to have none. An absent
        // child that stays absent is therefore not written at all.
        std::optional<std::string> next = change(current);
        if (!next) {
            if (current) c.exec("DELETE FROM tree WHERE top = $1 AND key = $2", {top, key});
        } else if (current) {
            c.exec("UPDATE tree SET json = $3 WHERE top = $1 AND key = $2", {top, key, *next});
        } else if (c.exec("INSERT INTO tree (top, key, json) VALUES ($1, $2, $3) "
                          "ON CONFLICT (top, key) DO NOTHING",
                          {top, key, *next})
                       .affected() == 0) {
            // No row inserted means that another server's child is there now, and `next` was
            // worked out as if there were none. Overwriting would lose that child, so the
            // transaction is given up and updateChild begins again.
            throw Raced{};
        }
    }

    // Both answer StoreUnavailable when the database cannot be reached; a write returns only
    // after its transaction has committed.
    void read(const std::function<void(Connection&)>& work) {
        // No explicit transaction: each statement stands alone, so a `read` with several would not
        // see one common state.
        guard([&] { pool_->run(work); });
    }
    void write(const std::function<void(Connection&)>& work) {
        guard([&] { pool_->transaction(work); });
    }
    // Translates only the loss of the database. pg::Failed, Raced and whatever a callback throws
    // pass unchanged, which updateChild and forgetUnconfirmed rely on to catch their own.
    static void guard(const std::function<void()>& call) {
        try {
            call();
        } catch (const pg::Unavailable& e) {
            throw StoreUnavailable(e.what());
        }
    }

    std::unique_ptr<pg::Pool> pool_;
};

}  // namespace

// Returns a store ready for use, or nullptr with the reason in `error`. The pool opens no
// connection until it is used, so the migration is also the first proof that the database can be
// reached.
std::unique_ptr<Store> openPostgresStore(const PostgresOptions& options, std::string& error) {
    auto pool = std::make_unique<pg::Pool>(options.conninfo, options.connections, options.deadline);
    try {
        // Sets `error` in every case, clearing what the caller had in it when all went well, so
        // the test below sees only this attempt.
        error = migrate(*pool);
    } catch (const std::exception& e) {
        // Both an unreachable database and a step it refused arrive here as exceptions, so opening
        // reports them in the same way as a schema that is too new.
        error = e.what();
    }
    if (!error.empty()) return nullptr;
    return std::make_unique<PostgresStore>(std::move(pool));
}

}  // namespace cloud
