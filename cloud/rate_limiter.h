// Token buckets per client address or account, kept in bounded memory, on the server's clock.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cloud/clock.h"

namespace cloud {

// A burst of `count` requests, refilled at `count` every `seconds`; a count of 0 is no limit.
struct Rate {
    int count = 0;
    int seconds = 1;
    bool limits() const { return count > 0; }
};

// "COUNT/SECONDS" (both whole numbers above 0) or "off"; false when the text is neither.
bool parseRate(std::string_view text, Rate& rate);

// One rate for many keys. At most `capacity` buckets are kept: when a new key comes to a full
// table the bucket used longest ago goes, and a bucket that went is as good as a full one, so
// forgetting a key only ever lets it through, and a client spraying keys costs at most the
// table. Safe to call from many threads.
class RateLimiter {
  public:
    RateLimiter(Rate rate, size_t capacity, Clock clock);

    // 0 when `key` may go on (one request counted); otherwise the whole seconds until it may.
    std::int64_t take(std::string_view key);
    size_t size() const;

  private:
    // The bucket as the time it will be full again, in units of 1/count seconds: each request
    // moves it on by `seconds` units, and a request that would move it beyond `count * seconds`
    // units ahead of now waits.
    struct Bucket {
        std::int64_t full;
        std::list<std::string>::iterator use;
    };

    const Rate rate_;
    const size_t capacity_;
    const Clock clock_;
    mutable std::mutex mutex_;
    std::int64_t latest_ = 0;  // the clock never goes back for the buckets
    std::unordered_map<std::string_view, Bucket> buckets_;  // keys live in `uses_`
    std::list<std::string> uses_;                           // least recently used first
};

}  // namespace cloud
