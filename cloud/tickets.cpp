// Tickets handed out, and a game's ticket checked and used.
#include "cloud/tickets.h"

#include <cstring>

#include "cloud/crypto.h"
#include "cloud/failure.h"

namespace cloud {

wire::Ticket Tickets::issue(const std::string& userId) {
    const std::int64_t now = clock_();
    std::uint64_t seed = 0;
    const std::string bytes = randomBytes(sizeof seed);
    std::memcpy(&seed, bytes.data(), sizeof seed);
    const Store::Ticket t{.id = randomId(22),
                          .userId = userId,
                          .seed = seed,
                          .issuedAt = now,
                          .expiresAt = now + kTicketSeconds};
    store_.addTicket(t, now);
    return {.ticket = t.id, .seed = t.seed, .issuedAt = t.issuedAt, .expiresAt = t.expiresAt};
}

// The ticket is taken only after every other check has passed, so a game refused for its owner,
// seed, age or length leaves the ticket unused.
std::int64_t Tickets::use(const ReplayHeader& header, const std::string& userId) {
    const wire::replay::Start& start = header.start;
    if (start.ticket.empty())
        throw Failure(422,
                      "the game was played without a ticket from this cloud, so it is not ranked");
    const std::optional<Store::Ticket> t = store_.ticket(start.ticket);
    if (!t) throw Failure(422, "the game's ticket is not one this cloud handed out");
    if (t->userId != userId) throw Failure(422, "the game was played on another player's ticket");
    if (t->used) throw Failure(422, "the game's ticket was used before: a game ranks once");
    if (t->seed != start.seed) throw Failure(422, "the game was not played from its ticket's seed");
    const std::int64_t now = clock_();
    // The ticket is already expired at expiresAt itself: one handed out at 1000 is good through
    // 87399 and refused from 87400.
    if (now >= t->expiresAt) throw Failure(422, "the game's ticket has expired");
    // With a ticket handed out at 1000, an upload at 1600 and the default slack of 5, a game of up
    // to 605 seconds passes.
    if (header.outcome.gameTime > double(now - t->issuedAt + slackSeconds_))
        throw Failure(422, "the game took longer than the time since its ticket was handed out");
    // The copy read above may be out of date when two uploads arrive together, so the store's
    // answer here decides which of them has the ticket.
    if (!store_.useTicket(t->id))
        throw Failure(422, "the game's ticket was used before: a game ranks once");
    return t->issuedAt;
}

}  // namespace cloud
