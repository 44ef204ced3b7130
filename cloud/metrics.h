// The cloud's running counts and latencies, written out in the Prometheus text format.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace cloud {

// Seconds as a cumulative histogram (Prometheus buckets: each counts what is at most its bound).
class Histogram {
  public:
    static constexpr std::array<double, 12> kBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                       0.05,   0.1,   0.25,   0.5,   1,    5};
    void observe(double seconds);
    // `name`'s _bucket, _sum and _count lines.
    void write(std::string& out, std::string_view name) const;

  private:
    std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> counts_{};  // the last: +Inf
    std::atomic<std::uint64_t> microseconds_{0};
};

// Every figure `/metrics` shows. Safe to call from any thread.
class Metrics {
  public:
    // One answered request: its route (a bounded set of names), status and time taken.
    void request(std::string_view route, int status, double seconds);
    void storeCall(double seconds);
    void connectionOpened() { ++open_; }
    void connectionClosed() { --open_; }
    void connectionRefused() { ++refused_; }
    // A connection closed at the global cap to make room for a newcomer.
    void connectionEvicted() { ++evicted_; }
    // A request refused by the limit named `limit` ("register", "signin", ...).
    void rateLimited(std::string_view limit);
    // The store's writes as they go: refused (its disk full, its database read-only or gone)
    // or taken. Writes count as refused while the last one was, for at most a minute after it
    // when none has been tried since, so that health heals once the store would take them.
    void writeRefused();
    void writeTaken();
    bool writesRefused() const;

    std::string text() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, std::uint64_t> rateLimited_;
    Histogram latency_, store_;
    std::atomic<std::int64_t> open_{0};
    std::atomic<std::uint64_t> refused_{0};
    std::atomic<std::uint64_t> evicted_{0};
    // when the last write was refused, in steady-clock ticks; 0: the last write was taken
    std::atomic<std::int64_t> writeRefusedAt_{0};
};

}  // namespace cloud
