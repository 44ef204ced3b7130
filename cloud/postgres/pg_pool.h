#pragma once
// A small pool of libpq connections shared by a server's request threads. Every statement is
// prepared once per connection and run with its values as parameters, never spliced into SQL.
// A connection the database dropped is thrown away and a new one opened on the next use, so a
// server finds the database again by itself after a restart. Every call has a deadline: a
// database that does not answer by then (stopped, cut off) costs the call Unavailable and the
// connection, which is closed rather than handed to the next caller mid-statement.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace cloud::pg {

// The database cannot be reached or dropped the connection: the request may be tried again.
struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database refused a statement (a fault of ours, not of the connection).
struct Failed : std::runtime_error {
    Failed(std::string message, std::string sqlstate)
        : std::runtime_error(std::move(message)), state(std::move(sqlstate)) {}
    std::string state;
};

// One statement parameter: text or bytes go over as they are (binary format, so no quoting and
// no terminating zero), integers as decimal text, nullopt as SQL NULL.
class Param {
  public:
    Param(std::string_view bytes) : data_(bytes.data()), size_(int(bytes.size())), binary_(true) {}
    Param(const std::string& bytes) : Param(std::string_view(bytes)) {}
    Param(const char* text) : Param(std::string_view(text)) {}
    Param(std::int64_t n) : own_(std::to_string(n)), data_(nullptr), size_(0), binary_(false) {}
    Param(int n) : Param(std::int64_t(n)) {}
    Param(bool b) : own_(b ? "t" : "f"), data_(nullptr), size_(0), binary_(false) {}
    Param(std::nullopt_t) : data_(nullptr), size_(0), binary_(true), null_(true) {}

    const char* data() const { return null_ ? nullptr : binary_ ? data_ : own_.c_str(); }
    int size() const { return binary_ ? size_ : int(own_.size()); }
    int format() const { return binary_ ? 1 : 0; }

  private:
    std::string own_;
    const char* data_;
    int size_;
    bool binary_;
    bool null_ = false;
};

// A statement's answer, freed with it.
class Result {
  public:
    explicit Result(pg_result* r) : r_(r) {}
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result& operator=(Result&&) = delete;
    ~Result();

    int rows() const;
    bool null(int row, int col) const;
    std::string_view text(int row, int col) const;
    std::int64_t integer(int row, int col) const;
    std::string bytes(int row, int col) const;  // a bytea column's bytes
    std::int64_t affected() const;              // rows changed by an INSERT, UPDATE or DELETE

  private:
    pg_result* r_;
};

using Deadline = std::chrono::steady_clock::time_point;

class Connection {
  public:
    explicit Connection(pg_conn* c) : c_(c) {}
    // Statements from now on give up at `until`.
    void setDeadline(Deadline until) { until_ = until; }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Runs `sql` (a string that lives as long as the program: it keys the prepared statement).
    Result exec(const char* sql, std::initializer_list<Param> params = {});
    // Runs a statement that takes no parameters and is not worth preparing (BEGIN, COMMIT).
    void command(const char* sql);
    // Ends a transaction that failed; a connection that cannot is not used again.
    void rollback() noexcept;
    bool broken() const { return broken_; }

  private:
    [[noreturn]] void fail(pg_result* r);
    // The statement's last result, once it has come; Unavailable past the deadline.
    pg_result* await(int sent);

    pg_conn* c_;
    Deadline until_ = Deadline::max();
    std::unordered_map<const char*, std::string> prepared_;
    bool broken_ = false;
};

class Pool {
  public:
    // `conninfo` is a libpq connection string or URI; at most `size` connections are open;
    // each call gives up after `deadline` (waiting for a connection, connecting, statements).
    Pool(std::string conninfo, int size,
         std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));
    ~Pool();

    // Runs `work` in one transaction and returns once it has committed. A transaction the
    // database dropped before COMMIT is run once more on a new connection; one that a
    // concurrent writer made fail (serialization, deadlock) is run again. If COMMIT itself
    // gets no answer, Unavailable: nothing is acknowledged that might not have committed.
    void transaction(const std::function<void(Connection&)>& work);
    // Runs `work` on a connection outside any explicit transaction (a single read).
    void run(const std::function<void(Connection&)>& work);

  private:
    std::unique_ptr<Connection> acquire(Deadline until);
    void release(std::unique_ptr<Connection> c);

    std::string conninfo_;
    int size_;
    std::chrono::milliseconds deadline_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
};

}  // namespace cloud::pg
