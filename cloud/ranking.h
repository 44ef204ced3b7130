// Where verified scores go to be ranked: the interface the games service ranks through, and
// a small one kept in memory.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace cloud {

class Accounts;

// Ranks scores that the cloud has seen played. Safe to call from many threads at once.
class Ranking {
  public:
    virtual ~Ranking() = default;
    // Ranks the player's verified score under `name`; a lower score than the one ranked
    // leaves the entry as it is.
    virtual void rank(const std::string& playerId, const std::string& name, long long score) = 0;
    // The player's ranked score, when they have one.
    virtual std::optional<long long> best(const std::string& playerId) const = 0;
};

// Every player's best verified score, in memory: for a server without a ranked index and
// for tests.
class MemoryRanking final : public Ranking {
  public:
    struct Entry {
        std::string name;
        long long score = 0;
    };
    void rank(const std::string& playerId, const std::string& name, long long score) override;
    std::optional<long long> best(const std::string& playerId) const override;
    std::map<std::string, Entry> entries() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

// The games service's ranked board: a verified score goes on it under the name and listing of
// the player's score record, and only a listed player's score counts as ranked.
class BoardRanking final : public Ranking {
  public:
    explicit BoardRanking(Accounts& accounts) : accounts_(accounts) {}
    void rank(const std::string& playerId, const std::string& name, long long score) override;
    std::optional<long long> best(const std::string& playerId) const override;

  private:
    Accounts& accounts_;
};

}  // namespace cloud
