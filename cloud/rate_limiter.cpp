// Token buckets per key, least recently used first out when the table is full.
#include "cloud/rate_limiter.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace cloud {
namespace {

// Reads a rate from text and holds each key to it. take finds or makes the key's bucket, marks it
// as the latest used, and then either moves its full time on or answers the wait, leaving that
// time alone. The map, the use list and the latest clock reading change together under one mutex.
bool wholeNumber(std::string_view text, int& n) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() && n > 0;
}

}  // namespace

bool parseRate(std::string_view text, Rate& rate) {
    if (text == "off") {
        rate = {};
        return true;
    }
    const size_t slash = text.find('/');
    Rate r;
    if (slash == text.npos || !wholeNumber(text.substr(0, slash), r.count) ||
        !wholeNumber(text.substr(slash + 1), r.seconds)) {
        return false;
    }
    rate = r;
    return true;
}

RateLimiter::RateLimiter(Rate rate, size_t capacity, Clock clock)
    : rate_(rate), capacity_(std::max<size_t>(1, capacity)), clock_(std::move(clock)) {}

std::int64_t RateLimiter::take(std::string_view key) {
    if (!rate_.limits()) return 0;
    const std::int64_t clock = clock_();
    std::lock_guard lock(mutex_);
    latest_ = std::max(latest_, clock);
    const std::int64_t now = latest_ * rate_.count;
    const std::int64_t span = std::int64_t(rate_.count) * rate_.seconds;
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= capacity_) {
            // The map's key is a view of the list's front string, so the entry must go before the
            // string does.
            buckets_.erase(uses_.front());
            uses_.pop_front();
        }
        uses_.emplace_back(key);
        it = buckets_.emplace(uses_.back(), Bucket{now, std::prev(uses_.end())}).first;
    } else {
        uses_.splice(uses_.end(), uses_, it->second.use);
    }
    Bucket& b = it->second;
    const std::int64_t next = std::max(b.full, now) + rate_.seconds;
    // With 2/10 the span is 20 and a request adds 10: at time 0 two pass, and the third gets (30 -
    // 0 - 20 + 1) / 2 = 5 seconds.
    if (next - now <= span) {
        b.full = next;
        return 0;
    }
    return (next - now - span + rate_.count - 1) / rate_.count;
}

size_t RateLimiter::size() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

}  // namespace cloud
