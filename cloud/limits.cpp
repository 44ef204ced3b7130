// The rate limits of the cloud's work, by client address and by account.
#include "cloud/limits.h"

namespace cloud {

Limits::Limits(const RateLimits& r, const Clock& clock)
    : byAddress_{{r.registerPerAddress, r.keys, clock},
                 {r.signInPerAddress, r.keys, clock},
                 {r.redeemPerAddress, r.keys, clock},
                 {r.refreshPerAddress, r.keys, clock},
                 {r.writePerAddress, r.keys, clock}},
      byAccount_{{Rate{}, r.keys, clock},
                 {r.signInPerAccount, r.keys, clock},
                 {Rate{}, r.keys, clock},
                 {r.refreshPerAccount, r.keys, clock},
                 {r.writePerAccount, r.keys, clock}} {}

void Limits::address(Work work, std::string_view address) {
    take(byAddress_[int(work)], address);
}

void Limits::account(Work work, std::string_view account) {
    take(byAccount_[int(work)], account);
}

void Limits::take(RateLimiter& limiter, std::string_view key) {
    if (const std::int64_t wait = limiter.take(key)) {
        limited_.fetch_add(1, std::memory_order_relaxed);
        throw RateLimited{wait};
    }
}

}  // namespace cloud
