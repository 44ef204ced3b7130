// Token buckets per key, least recently used first out when the table is full.
#include "cloud/rate_limiter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cloud {
namespace {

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
    const double perSecond = double(rate_.count) / rate_.seconds;
    const std::int64_t now = clock_();
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= capacity_) {
            buckets_.erase(uses_.front());
            uses_.pop_front();
        }
        uses_.emplace_back(key);
        it = buckets_.emplace(uses_.back(), Bucket{double(rate_.count), now, --uses_.end()}).first;
    } else {
        uses_.splice(uses_.end(), uses_, it->second.use);
    }
    Bucket& b = it->second;
    // a clock set back never adds tokens
    b.tokens = std::min(double(rate_.count),
                        b.tokens + perSecond * double(std::max<std::int64_t>(0, now - b.at)));
    b.at = std::max(b.at, now);
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    return std::max<std::int64_t>(1, std::int64_t(std::ceil((1 - b.tokens) / perSecond)));
}

size_t RateLimiter::size() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

}  // namespace cloud
