#include "cloud/postgres/pg_pool.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace cloud::pg {

namespace {

constexpr int kConflictRetries = 20;

// Waits until `fd` can be read (or written) or `until` has passed; false on the deadline.
bool waitFor(int fd, bool forWrite, Deadline until) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, short(forWrite ? POLLOUT : POLLIN), 0};
        const int n = ::poll(&p, 1, int(std::min<std::int64_t>(left.count() + 1, 60'000)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;  // libpq's next call sees what is wrong
    }
}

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

pg_result* Connection::await(int sent) {
    if (!sent) fail(nullptr);
    pg_result* last = nullptr;
    for (;;) {
        while (PQisBusy(c_)) {
            if (!waitFor(PQsocket(c_), false, until_)) {
                if (last) PQclear(last);
                broken_ = true;  // mid-statement: no later caller may have it
                throw Unavailable("the database did not answer in time");
            }
            if (!PQconsumeInput(c_)) {
                if (last) PQclear(last);
                fail(nullptr);
            }
        }
        pg_result* r = PQgetResult(c_);
        if (!r) return last;
        if (last) PQclear(last);
        last = r;
    }
}

Result Connection::exec(const char* sql, std::initializer_list<Param> params) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        // appended rather than "s" + ...: GCC 12 at -O3 sees a false overlap in operator+
        std::string name = "s";
        name += std::to_string(prepared_.size());
        pg_result* r = await(PQsendPrepare(c_, name.c_str(), sql, int(params.size()), nullptr));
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
    pg_result* r = await(PQsendQueryPrepared(c_, it->second.c_str(), int(params.size()),
                                             values.data(), lengths.data(), formats.data(), 0));
    ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(r);
    return Result(r);
}

void Connection::command(const char* sql) {
    pg_result* r = await(PQsendQuery(c_, sql));
    if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(r);
    PQclear(r);
}

void Connection::rollback() noexcept {
    if (broken_) return;
    try {
        command("ROLLBACK");
    } catch (...) {
        broken_ = true;  // never handed out again
    }
}

Pool::Pool(std::string conninfo, int size, std::chrono::milliseconds deadline)
    : conninfo_(std::move(conninfo)), size_(size), deadline_(deadline) {}

Pool::~Pool() = default;

std::unique_ptr<Connection> Pool::acquire(Deadline until) {
    {
        std::unique_lock lock(mutex_);
        if (!freed_.wait_until(lock, until, [&] { return !idle_.empty() || open_ < size_; }))
            throw Unavailable("the database is busy");
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            c->setDeadline(until);
            return c;
        }
        ++open_;
    }
    // Connecting without blocking, so that a database that takes the connection but never
    // answers (stopped) holds the call no longer than its deadline.
    pg_conn* raw = PQconnectStart(conninfo_.c_str());
    PostgresPollingStatusType polled = PGRES_POLLING_WRITING;
    std::string why;
    if (!raw || PQstatus(raw) == CONNECTION_BAD) {
        polled = PGRES_POLLING_FAILED;
    }
    while (polled != PGRES_POLLING_OK && polled != PGRES_POLLING_FAILED) {
        if (!waitFor(PQsocket(raw), polled == PGRES_POLLING_WRITING, until)) {
            why = "it did not answer in time";
            break;
        }
        polled = PQconnectPoll(raw);
    }
    if (polled != PGRES_POLLING_OK) {
        // libpq's own words (host, user, what failed); it never repeats a password.
        if (why.empty() && raw) {
            why = PQerrorMessage(raw);
            why = why.substr(0, why.find('\n'));
        }
        PQfinish(raw);
        std::lock_guard lock(mutex_);
        --open_;
        freed_.notify_one();
        throw Unavailable("the database is unavailable: " + why);
    }
    PQsetNoticeProcessor(raw, ignoreNotice, nullptr);
    auto c = std::make_unique<Connection>(raw);
    c->setDeadline(until);
    return c;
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
    const Deadline until = std::chrono::steady_clock::now() + deadline_;
    for (int attempt = 0;; ++attempt) {
        auto c = acquire(until);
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
    const Deadline until = std::chrono::steady_clock::now() + deadline_;
    for (;;) {
        auto c = acquire(until);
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
