// The games service's verified scores: replays taken and played back, the scores they played
// ranked, and the replays of ranked entries kept and served.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "cloud/accounts.h"
#include "cloud/verifier.h"

namespace cloud {

// The best verified replay of each ranked player, one file each in a folder of its own.
class KeptReplays {
  public:
    explicit KeptReplays(std::string folder) : folder_(std::move(folder)) {}
    // Written atomically (a temporary file, synced, renamed); throws when it cannot be.
    void keep(const std::string& playerId, std::string_view replay) const;
    std::optional<std::string> read(const std::string& playerId) const;
    bool has(const std::string& playerId) const;

  private:
    std::string path(const std::string& playerId) const;
    const std::string folder_;
};

class Scores {
  public:
    // Played scores are ranked on the games service's board, under the name and listing of
    // the player's score record (`Accounts::rankPlayedScore`).
    Scores(Accounts& accounts, VerifierOptions options, std::string keptFolder, Verifier::Log log);

    // The replay in `body` from the user of `authorization`, queued for its playback:
    // {"status":"pending","id":..,"claimed":N}. Failure 400/413/422 for a body that is no
    // replay this cloud ranks, 401 without a valid token, 429 when the player has replays
    // waiting already, 503 when the queue is full or scores are not verified here.
    json submit(std::string_view body, const std::string& authorization, std::string_view client);
    // {"status":"pending"|"ranked"|"refused","id":..,"claimed":N,"score":N,"reason":..}, for
    // the user who sent it; 404 for an id unknown (or forgotten) or another user's.
    json verdict(const std::string& id, const std::string& authorization);
    // The kept replay of a ranked player; Failure 404 when there is none.
    std::string replay(const std::string& playerId) const;

  private:
    void ranked(const Submission& sent, long long score);

    Accounts& accounts_;
    KeptReplays kept_;
    std::mutex ranking_mutex_;  // one player's best replay and entry change together
    std::unique_ptr<Verifier> verifier_;
};

}  // namespace cloud
