// Game tickets: the seed of each ranked game, handed out by the cloud to one account and good
// for one game, so that a score ranks only for a game its sender started here, once, within the
// ticket's time, from a seed nobody chose.
#pragma once

#include <string>

#include "cloud/clock.h"
#include "cloud/store.h"
#include "cloud/verifier.h"
#include "wire/ranked_games.h"

namespace cloud {

// How long a ticket is good for: a long game, and an upload that waits for the network a while.
constexpr std::int64_t kTicketSeconds = 24 * 3600;
// The real time a game may seem to take beyond the time between its ticket and its upload: the
// clocks of two servers of a cluster, and a game time rounded up.
constexpr int kTicketSlackSeconds = 5;

class Tickets {
  public:
    Tickets(Store& store, Clock clock, int slackSeconds = kTicketSlackSeconds)
        : store_(store), clock_(std::move(clock)), slackSeconds_(slackSeconds) {}

    // A new ticket for the user, kept in the store every server reads.
    wire::Ticket issue(const std::string& userId);
    // Takes the ticket of the game in `header`, sent by `userId`, so that no other game ranks on
    // it; Failure 422 with the reason when the game was not played on a ticket of the sender,
    // the ticket was used before or has expired, the seed is not the ticket's, or the game took
    // longer than the ticket's age.
    // Answers when the ticket was handed out.
    std::int64_t use(const ReplayHeader& header, const std::string& userId);
    // Gives the ticket of a game that was taken but could not be queued back to its player.
    void giveBack(const ReplayHeader& header) { store_.returnTicket(header.start.ticket); }

  private:
    Store& store_;
    const Clock clock_;
    const int slackSeconds_;
};

}  // namespace cloud
