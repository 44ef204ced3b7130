// The cloud's counts and latencies, and their Prometheus text.
#include "cloud/metrics.h"

#include <algorithm>
#include <chrono>

#include <cstdio>

namespace cloud {
namespace {

// Gathers counts and timings while the server runs and renders them as Prometheus text on request.
// Counts with labels live in maps under mutex_, while single figures and histogram slots are
// atomics updated without it. The text is therefore no snapshot of one instant: a request
// finishing meanwhile may show in one figure and not in another. For each metric text() writes a
// header and then its samples, which all pass through appendLine.
void appendLine(std::string& out, std::string_view name, std::string_view labels, double value) {
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", value);
    out.append(name);
    if (!labels.empty()) out.append("{").append(labels).append("}");
    out.append(" ").append(number).append("\n");
}

void appendHeader(std::string& out, std::string_view name, std::string_view type,
                  std::string_view help) {
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

}  // namespace

void Histogram::observe(double seconds) {
    // Ends at the first bound that is not below the value: 0.001 goes to slot 1, 0.003 to slot 3
    // (bound 0.005), and 7 to the extra slot past the last bound.
    size_t i = 0;
    while (i < kBounds.size() && seconds > kBounds[i]) ++i;
    counts_[i].fetch_add(1, std::memory_order_relaxed);
    // Kept in whole microseconds so that the sum fits an integer atomic; write() turns it back
    // into seconds.
    microseconds_.fetch_add(std::uint64_t(seconds * 1e6), std::memory_order_relaxed);
}

void Histogram::write(std::string& out, std::string_view name) const {
    const std::string bucket = std::string(name) + "_bucket";
    std::uint64_t total = 0;
    char label[48];
    for (size_t i = 0; i <= kBounds.size(); ++i) {
        // A slot counts only its own range, and the running total makes the buckets cumulative:
        // slots of 2, 1 and 0 are written as 2, 3 and 3.
        total += counts_[i].load(std::memory_order_relaxed);
        if (i < kBounds.size()) {
            std::snprintf(label, sizeof label, "le=\"%g\"", kBounds[i]);
        } else {
            std::snprintf(label, sizeof label, "le=\"+Inf\"");
        }
        appendLine(out, bucket, label, double(total));
    }
    appendLine(out, std::string(name) + "_sum", "",
               double(microseconds_.load(std::memory_order_relaxed)) / 1e6);
    // Reuses the total of the loop, so _count equals the +Inf bucket even when observe runs at the
    // same time.
    appendLine(out, std::string(name) + "_count", "", double(total));
}

void Metrics::request(std::string_view route, int status, double seconds) {
    latency_.observe(seconds);
    // Only the map needs the lock; the histogram above is made of atomics.
    std::lock_guard lock(mutex_);
    ++requests_[{std::string(route), status}];
}

void Metrics::storeCall(double seconds) {
    store_.observe(seconds);
}

void Metrics::rateLimited(std::string_view limit) {
    std::lock_guard lock(mutex_);
    ++rateLimited_[std::string(limit)];
}

std::string Metrics::text() const {
    std::string out;
    appendHeader(out, "yumbler_cloud_requests_total", "counter", "Requests answered.");
    {
        std::lock_guard lock(mutex_);
        // Routes and limit names go between the quotes unescaped, so they must hold no quote,
        // backslash or newline.
        for (const auto& [key, count] : requests_) {
            appendLine(out, "yumbler_cloud_requests_total",
                       "route=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"",
                       double(count));
        }
        appendHeader(out, "yumbler_cloud_rate_limited_total", "counter",
                     "Requests refused by a rate limit.");
        for (const auto& [limit, count] : rateLimited_) {
            appendLine(out, "yumbler_cloud_rate_limited_total", "limit=\"" + limit + "\"",
                       double(count));
        }
    }
    appendHeader(out, "yumbler_cloud_request_seconds", "histogram",
                 "From a request's arrival to its answer being handed to the connection.");
    latency_.write(out, "yumbler_cloud_request_seconds");
    appendHeader(out, "yumbler_cloud_store_seconds", "histogram", "Time of each store call.");
    store_.write(out, "yumbler_cloud_store_seconds");
    appendHeader(out, "yumbler_cloud_open_connections", "gauge", "Connections open now.");
    appendLine(out, "yumbler_cloud_open_connections", "", double(open_.load()));
    appendHeader(out, "yumbler_cloud_refused_connections_total", "counter",
                 "Connections closed at once because a connection cap was reached.");
    appendLine(out, "yumbler_cloud_refused_connections_total", "", double(refused_.load()));
    appendHeader(out, "yumbler_cloud_store_writes_refused", "gauge",
                 "1 while the store refuses writes (its disk full, its database read-only).");
    appendLine(out, "yumbler_cloud_store_writes_refused", "", writesRefused() ? 1 : 0);
    appendHeader(out, "yumbler_cloud_evicted_connections_total", "counter",
                 "Connections closed at the global cap to make room for a newcomer.");
    appendLine(out, "yumbler_cloud_evicted_connections_total", "", double(evicted_.load()));
    return out;
}

// At least 1 is stored, because 0 is the mark for a write that was taken.
void Metrics::writeRefused() {
    writeRefusedAt_ =
        std::max<std::int64_t>(1, std::chrono::steady_clock::now().time_since_epoch().count());
}

void Metrics::writeTaken() {
    writeRefusedAt_ = 0;
}

bool Metrics::writesRefused() const {
    // Read once, so that the test for 0 and the age use the same value even if a write ends in
    // between. After a refusal at second 100 with no write since, the answer is true at 159 and
    // false from 160.
    const std::int64_t at = writeRefusedAt_;
    const auto since = std::chrono::steady_clock::now().time_since_epoch() -
                       std::chrono::steady_clock::duration(at);
    return at != 0 && since < std::chrono::minutes(1);
}

}  // namespace cloud
