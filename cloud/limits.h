// How much each client address and each account may ask of the cloud: the rates, and the
// buckets that count against them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/clock.h"
#include "cloud/rate_limiter.h"

namespace cloud {

// The work that is limited. Writes are the database's PUT, PATCH and DELETE; tickets are the
// games service's tickets for ranked games.
enum class Work { Register, SignIn, Redeem, Refresh, Write, Ticket };

// Each a burst, then a steady rate; set so that real players (a school behind one address,
// a player signing in on every start) never meet them, while a flood from one address or
// one account is held to a trickle.
struct RateLimits {
    Rate registerPerAddress{300, 600};
    Rate signInPerAddress{600, 60};  // authenticate
    Rate signInPerAccount{30, 600};  // authenticate with the right secret
    Rate redeemPerAddress{600, 60};  // signInWithServerAuthCode
    Rate refreshPerAddress{600, 60};
    Rate refreshPerAccount{30, 600};
    Rate writePerAddress{12000, 60};
    Rate writePerAccount{600, 60};
    // a ticket each game screen: more than a child who loses at once starts games
    Rate ticketsPerAccount{60, 600};
    size_t keys = 50'000;  // buckets kept for each rate

    // Every rate off: for benchmarks of the server's own capacity.
    static RateLimits none() {
        RateLimits r;
        r.registerPerAddress = r.signInPerAddress = r.signInPerAccount = r.redeemPerAddress =
            r.refreshPerAddress = r.refreshPerAccount = r.writePerAddress = r.writePerAccount =
                r.ticketsPerAccount = {};
        return r;
    }
};

// The key an address is counted under: an IPv4 address as it is (also one mapped into IPv6),
// an IPv6 address by its /64, the block that one subscriber is given whole.
std::string addressKey(std::string_view address);

// Thrown where a request is over its rate; answered 429 with Retry-After.
struct RateLimited {
    std::int64_t retryAfter;  // seconds
};

class Limits {
  public:
    Limits(const RateLimits& rates, const Clock& clock);

    // Count one request of `work` from `address` or by `account`; RateLimited when over.
    void address(Work work, std::string_view address);
    void account(Work work, std::string_view account);

    // Requests refused for their rate since the start.
    std::uint64_t limited() const { return limited_.load(std::memory_order_relaxed); }

  private:
    static constexpr int kWorks = 6;
    void take(RateLimiter& limiter, std::string_view key);

    RateLimiter byAddress_[kWorks];
    RateLimiter byAccount_[kWorks];
    std::atomic<std::uint64_t> limited_{0};
};

}  // namespace cloud
