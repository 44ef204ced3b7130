// Every store call passed on and timed.
#include "cloud/timed_store.h"

#include <chrono>
#include <type_traits>

namespace cloud {
namespace {

// Wraps another store. Reads go through timed(), while calls that change something go through
// written(), which adds a count of taken or refused on top of the timing. A new override has to
// pick one of the two, since that choice decides whether the call shows up in the write counts.
class TimedStore : public Store {
  public:
    TimedStore(std::unique_ptr<Store> inner, Metrics& metrics)
        : inner_(std::move(inner)), metrics_(metrics) {}

    // The call's time is recorded whether it returns or throws.
    template <class Call>
    auto timed(const Call& call) {
        // Recording in the destructor lets a single return statement serve void calls and calls
        // with a result alike. The steady clock keeps changes of the system time out of the
        // figure.
        struct Stopwatch {
            Metrics& metrics;
            std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
            ~Stopwatch() {
                metrics.storeCall(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count());
            }
        } stopwatch{metrics_};
        return call();
    }

    // A write: timed, and whether the store took it or refused it.
    template <class Call>
    auto written(const Call& call) {
        try {
            // A void result cannot be held in a variable, so the two kinds of call need a branch
            // each. The decltype only looks at the type and does not run the call. In both
            // branches the count follows timed(), so a call that throws is not counted as taken.
            if constexpr (std::is_void_v<decltype(call())>) {
                timed(call);
                metrics_.writeTaken();
            } else {
                auto result = timed(call);
                metrics_.writeTaken();
                return result;
            }
        } catch (const StoreUnavailable&) {
            // Only StoreUnavailable counts as a refusal. Another exception passes through with its
            // time recorded and neither count raised; the caller gets the original exception in
            // both cases.
            metrics_.writeRefused();
            throw;
        }
    }

    std::optional<std::string> child(const std::string& top, const std::string& key) override {
        return timed([&] { return inner_->child(top, key); });
    }
    void children(const std::string& top,
                  const std::function<void(std::string_view, std::string_view)>& each) override {
        // Time spent in `each` while the inner store is calling it is part of the recorded time.
        timed([&] { inner_->children(top, each); });
    }
    void updateChild(const std::string& top, const std::string& key,
                     const Change& change) override {
        written([&] { inner_->updateChild(top, key, change); });
    }
    Player registerPlayer(const std::string& secretHash, const std::string& newId,
                          const std::string& name, std::int64_t now,
                          std::int64_t forgetBefore) override {
        return written(
            [&] { return inner_->registerPlayer(secretHash, newId, name, now, forgetBefore); });
    }
    std::optional<Player> player(const std::string& id) override {
        return timed([&] { return inner_->player(id); });
    }
    void setPlayerName(const std::string& id, const std::string& name) override {
        written([&] { inner_->setPlayerName(id, name); });
    }
    void addAuthCode(const std::string& codeHash, const std::string& playerId,
                     std::int64_t expiresAt, std::int64_t now, size_t keep) override {
        written([&] { inner_->addAuthCode(codeHash, playerId, expiresAt, now, keep); });
    }
    std::optional<std::string> redeemAuthCode(const std::string& codeHash,
                                              std::int64_t now) override {
        // This goes through written() although it answers with a value. An empty answer still
        // counts as a write taken, because the inner store did not throw.
        return written([&] { return inner_->redeemAuthCode(codeHash, now); });
    }
    User userForPlayer(const std::string& playerId, const std::string& newId,
                       const std::string& displayName) override {
        return written([&] { return inner_->userForPlayer(playerId, newId, displayName); });
    }
    std::optional<User> user(const std::string& id) override {
        return timed([&] { return inner_->user(id); });
    }
    bool setDisplayName(const std::string& userId, const std::string& name) override {
        // A false answer counts as taken too: the counts tell whether the store accepted the call,
        // not whether it changed anything.
        return written([&] { return inner_->setDisplayName(userId, name); });
    }
    void addRefreshToken(const std::string& tokenHash, const std::string& userId,
                         std::int64_t issuedAt, size_t keep) override {
        written([&] { inner_->addRefreshToken(tokenHash, userId, issuedAt, keep); });
    }
    std::optional<std::string> refreshTokenUser(const std::string& tokenHash) override {
        return timed([&] { return inner_->refreshTokenUser(tokenHash); });
    }
    bool revokeRefreshToken(const std::string& tokenHash) override {
        return written([&] { return inner_->revokeRefreshToken(tokenHash); });
    }
    void check() override {
        // A check that throws leaves its time behind but does not raise the count of refused
        // writes.
        timed([&] { inner_->check(); });
    }
    void rankScore(const Ranked& entry) override {
        written([&] { inner_->rankScore(entry); });
    }
    void relistRanked(const std::string& userId, const std::optional<std::string>& name,
                      bool listed) override {
        written([&] { inner_->relistRanked(userId, name, listed); });
    }
    std::int64_t rankedSince(std::int64_t after, std::int64_t limit,
                             const std::function<void(const Ranked&)>& each) override {
        // The inner store's number is handed back unchanged, and the time again covers the work
        // done in `each`.
        return timed([&] { return inner_->rankedSince(after, limit, each); });
    }
    std::vector<std::string> rankedNames(const std::vector<std::string>& userIds) override {
        return timed([&] { return inner_->rankedNames(userIds); });
    }

    // The wrapped store is owned and ends with this object; the metrics are only referred to, so
    // they must outlive it.
    std::unique_ptr<Store> inner_;
    Metrics& metrics_;
};

}  // namespace

std::unique_ptr<Store> timedStore(std::unique_ptr<Store> inner, Metrics& metrics) {
    return std::make_unique<TimedStore>(std::move(inner), metrics);
}

}  // namespace cloud
