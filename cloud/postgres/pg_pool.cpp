#include "cloud/postgres/pg_pool.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

namespace cloud::pg {

namespace {

constexpr auto kLeaseWait = std::chrono::seconds(10);
constexpr int kConflictRetries = 20;

// SQLSTATE classes that mean the connection, not the statement, is at fault: connection
// exceptions (08), the server shutting down or starting (57P01..57P03), too many connections.
bool connectionState(std::string_view state) {
    return state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03" ||
           state == "53300";
}

bool conflictState(std::string_view state) {
    return state == "40001" || state == "40P01";
}

// The database's notices ("already exists, skipping") are not for the server's log.
void ignoreNotice(void*, const char*) {}

}  // namespace

Result::~Result() {
    if (r_) PQclear(r_);
}

int Result::rows() const {
    return PQntuples(r_);
}

bool Result::null(int row, int col) const {
    return PQgetisnull(r_, row, col);
}

std::string_view Result::text(int row, int col) const {
    return {PQgetvalue(r_, row, col), size_t(PQgetlength(r_, row, col))};
}

std::int64_t Result::integer(int row, int col) const {
    return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10);
}

std::string Result::bytes(int row, int col) const {
    size_t n = 0;
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col)), &n);
    if (!raw) throw std::bad_alloc();
    std::string out(reinterpret_cast<const char*>(raw), n);
    PQfreemem(raw);
    return out;
}

std::int64_t Result::affected() const {
    return std::strtoll(PQcmdTuples(r_), nullptr, 10);
}

Connection::~Connection() {
    PQfinish(c_);
}

void Connection::fail(pg_result* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string s = state ? state : "";
    // Only the primary message: details may quote the values of a row.
    std::string message = primary ? primary : PQerrorMessage(c_);
    if (r) PQclear(r);
    if (PQstatus(c_) != CONNECTION_OK || connectionState(s)) {
        broken_ = true;
        throw Unavailable("the database is unavailable");
    }
    throw Failed("database: " + message, s);
}

Result Connection::exec(const char* sql, std::initializer_list<Param> params) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        // appended rather than "s" + ...: GCC 12 at -O3 sees a false overlap in operator+
        std::string name = "s";
        name += std::to_string(prepared_.size());
        pg_result* r = PQprepare(c_, name.c_str(), sql, int(params.size()), nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(r);
        PQclear(r);
        it = prepared_.emplace(sql, std::move(name)).first;
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params) {
        values.push_back(p.data());
        lengths.push_back(p.size());
        formats.push_back(p.format());
    }
    pg_result* r = PQexecPrepared(c_, it->second.c_str(), int(params.size()), values.data(),
                                  lengths.data(), formats.data(), 0);
    ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(r);
    return Result(r);
}

void Connection::command(const char* sql) {
    pg_result* r = PQexec(c_, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(r);
    PQclear(r);
}

void Connection::rollback() noexcept {
    if (broken_) return;
    pg_result* r = PQexec(c_, "ROLLBACK");
    if (PQresultStatus(r) != PGRES_COMMAND_OK) broken_ = true;  // never handed out again
    PQclear(r);
}

Pool::Pool(std::string conninfo, int size) : conninfo_(std::move(conninfo)), size_(size) {}

Pool::~Pool() = default;

std::unique_ptr<Connection> Pool::acquire() {
    {
        std::unique_lock lock(mutex_);
        if (!freed_.wait_for(lock, kLeaseWait, [&] { return !idle_.empty() || open_ < size_; }))
            throw Unavailable("the database is busy");
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        ++open_;
    }
    pg_conn* raw = PQconnectdb(conninfo_.c_str());
    if (PQstatus(raw) != CONNECTION_OK) {
        // libpq's own words (host, user, what failed); it never repeats a password.
        std::string why = PQerrorMessage(raw);
        why = why.substr(0, why.find('\n'));
        PQfinish(raw);
        std::lock_guard lock(mutex_);
        --open_;
        freed_.notify_one();
        throw Unavailable("the database is unavailable: " + why);
    }
    PQsetNoticeProcessor(raw, ignoreNotice, nullptr);
    return std::make_unique<Connection>(raw);
}

void Pool::release(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    if (c->broken()) {
        // The database went away: the idle connections, opened before, are as dead.
        c.reset();
        open_ -= 1 + int(idle_.size());
        idle_.clear();
        freed_.notify_all();  // room for as many new connections
    } else {
        idle_.push_back(std::move(c));
        freed_.notify_one();
    }
}

void Pool::run(const std::function<void(Connection&)>& work) {
    for (int attempt = 0;; ++attempt) {
        auto c = acquire();
        try {
            work(*c);
            release(std::move(c));
            return;
        } catch (const Unavailable&) {
            bool retry = c->broken() && attempt == 0;
            release(std::move(c));
            if (!retry) throw;
        } catch (...) {
            release(std::move(c));
            throw;
        }
    }
}

void Pool::transaction(const std::function<void(Connection&)>& work) {
    int dropped = 0, conflicts = 0;
    for (;;) {
        auto c = acquire();
        bool committing = false;
        try {
            c->command("BEGIN");
            work(*c);
            committing = true;
            c->command("COMMIT");
            release(std::move(c));
            return;
        } catch (const Unavailable&) {
            // An idle connection the database closed fails on its first use: once more on a
            // fresh one, unless COMMIT was sent and its outcome is unknown.
            bool retry = !committing && c->broken() && dropped++ == 0;
            release(std::move(c));
            if (!retry) throw;
        } catch (const Failed& e) {
            bool retry = conflictState(e.state) && conflicts++ < kConflictRetries;
            c->rollback();
            release(std::move(c));
            if (!retry) throw;
        } catch (...) {
            c->rollback();
            release(std::move(c));
            throw;
        }
    }
}

}  // namespace cloud::pg
