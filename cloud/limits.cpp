// The rate limits of the cloud's work, by client address and by account.
#include "cloud/limits.h"

#include <arpa/inet.h>

#include <cstdio>

namespace cloud {

// Charges each request to the limiter that its Work picks, from one array for addresses and
// another for accounts. Both ways end in take, which counts a refusal and throws RateLimited with
// the seconds to wait. An address is first reduced to its key, so 2001:db8:1:2::5 and
// 2001:db8:1:2::9 share 2001:0db8:0001:0002::/64.
std::string addressKey(std::string_view address) {
    const std::string text(address);
    in6_addr v6{};
    // Text that does not parse as IPv6, a plain IPv4 address among it, is its own key.
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return text;
    const unsigned char* b = v6.s6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        char v4[INET_ADDRSTRLEN];
        return ::inet_ntop(AF_INET, b + 12, v4, sizeof v4) ? v4 : text;
    }
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7]);
    return prefix;
}

// Both lists follow the order of Work, whose value is the index; Rate{} stands where that kind has
// no limit.
Limits::Limits(const RateLimits& r, const Clock& clock)
    : byAddress_{{r.registerPerAddress, r.keys, clock},
                 {r.signInPerAddress, r.keys, clock},
                 {r.redeemPerAddress, r.keys, clock},
                 {r.refreshPerAddress, r.keys, clock},
                 {r.writePerAddress, r.keys, clock},
                 {Rate{}, r.keys, clock}},
      byAccount_{{Rate{}, r.keys, clock},
                 {r.signInPerAccount, r.keys, clock},
                 {Rate{}, r.keys, clock},
                 {r.refreshPerAccount, r.keys, clock},
                 {r.writePerAccount, r.keys, clock},
                 {r.ticketsPerAccount, r.keys, clock}} {}

void Limits::address(Work work, std::string_view address) {
    take(byAddress_[int(work)], addressKey(address));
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
