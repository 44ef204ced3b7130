// The games service's verified scores: tickets handed out, replays taken and played back, the
// scores they played ranked, and the replays of ranked entries kept and served, all through the
// store, so that every server of a cluster answers the same.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "cloud/accounts.h"
#include "cloud/tickets.h"
#include "cloud/verifier.h"

namespace cloud {

// Verdicts are answered for a week after their last change.
constexpr std::int64_t kVerdictSeconds = 7 * 24 * 3600;

// How the games service verifies scores: where the game's program is and its limits, and the
// folder where an older server kept its replays (taken into the store at start).
struct ScoreService {
    VerifierOptions verifier = {};  // its program empty: scores are refused with 503
    std::string keptFolder = {};    // empty: none to take in
    int ticketSlackSeconds = kTicketSlackSeconds;
    std::function<void(const std::string&)> log = {};
};

class Scores {
  public:
    // Played scores are ranked on the games service's board, under the name and listing of
    // the player's score record (`Accounts::rankPlayedScore`). Replays kept by an older server
    // in the service's `keptFolder` (one file a player) are taken into the store once.
    Scores(Accounts& accounts, Store& store, Clock clock, const ScoreService& service);

    // A ticket for the user of `authorization`: {"ticket","seed","issuedAt","expiresAt"}.
    json ticket(const std::string& authorization);
    // The replay in `body` from the user of `authorization`, queued for its playback:
    // {"status":"pending","id":..,"claimed":N}. Failure 400/413/422 for a body that is no
    // replay this cloud ranks (422 with the reason for a game not played on an unused ticket
    // of the sender, or from a start no game can have), 401 without a valid token, 429 when
    // the player has a game waiting already, 503 when the queue is full or scores are not
    // verified here.
    json submit(std::string_view body, const std::string& authorization, std::string_view client);
    // {"status":"pending"|"ranked"|"refused","id":..,"claimed":N,"score":N,"reason":..}, for
    // the user who sent it; 404 for an id unknown (or forgotten) or another user's.
    json verdict(const std::string& id, const std::string& authorization);
    // The kept replay of a ranked player: the game that was ranked. Failure 404 when there is
    // none.
    std::string replay(const std::string& playerId) const;

  private:
    void ranked(const Submission& sent, long long score);
    void settled(const std::string& id, const ScoreVerdict& verdict);
    void importKept(const std::string& folder);

    Accounts& accounts_;
    Store& store_;
    const Clock clock_;
    Tickets tickets_;
    std::unique_ptr<Verifier> verifier_;
};

}  // namespace cloud
