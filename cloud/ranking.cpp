// Where verified scores are ranked: the games service's board, or a ranking kept in memory.
#include "cloud/ranking.h"

#include "cloud/accounts.h"

namespace cloud {

// Scores enter a ranking through rank and are read back through best: the board version hands both
// calls to Accounts and keeps no scores itself, while the memory version holds one entry per
// player id in a map that its mutex guards.
void BoardRanking::rank(const std::string& playerId, const std::string& name, long long score) {
    accounts_.rankPlayedScore(playerId, name, score);
}

std::optional<long long> BoardRanking::best(const std::string& playerId) const {
    return accounts_.listedScore(playerId);
}

void MemoryRanking::rank(const std::string& playerId, const std::string& name, long long score) {
    std::lock_guard lock(mutex_);
    auto [entry, added] = entries_.try_emplace(playerId, Entry{name, score});
    // A tie keeps the old entry, name included: after 50 as "A", 50 as "B" changes nothing and 51
    // replaces both.
    if (!added && score > entry->second.score) entry->second = {name, score};
}

std::optional<long long> MemoryRanking::best(const std::string& playerId) const {
    std::lock_guard lock(mutex_);
    const auto entry = entries_.find(playerId);
    if (entry == entries_.end()) return std::nullopt;
    return entry->second.score;
}

std::map<std::string, MemoryRanking::Entry> MemoryRanking::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace cloud
