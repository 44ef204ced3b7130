#pragma once

// Replay files as the game writes them, without frames, for the cloud's look at their headers
// (a stand-in verifier never reads the rest), and the tickets they are played on.
#include <string>

#include "tests/cloud/cloud_fixture.h"
#include "wire/ranked_games.h"
#include "wire/replay_header.h"
#include "wire/start_rules.h"

namespace cloudtest {

// A fresh Zureza Zozezi game's start of this version, by `playerId`, on `ticket`.
inline wire::replay::Start freshStart(const std::string& playerId,
                                      const wire::Ticket& ticket = {}) {
    return {.gameVersion = wire::gameVersion(),
            .seed = ticket.seed,
            .playerId = playerId,
            .ticket = ticket.ticket};
}

inline std::string replayFile(const wire::replay::Start& start, int score, double gameTime = 60) {
    wire::replay::Writer s, outcome, frames, hashes;
    wire::replay::writeStart(s, start);
    wire::replay::writeOutcome(outcome, {.score = score, .end = 0, .gameTime = gameTime});
    frames.varint(0), frames.varint(0), hashes.varint(0);
    return wire::replay::closeFile(s, outcome, frames, hashes);
}

// A ticket for the player of `token`.
inline wire::Ticket ticketFor(int port, const std::string& token) {
    const Reply r =
        httpRequest(port, "POST", "/games/v1/tickets", "", {"Authorization: Bearer " + token});
    if (!wire::readTicket(r.parsed())) ADD_FAILURE() << "no ticket: " << r.status << " " << r.body;
    return wire::readTicket(r.parsed()).value_or(wire::Ticket{});
}

// A game of a second by `player`, on a ticket of their own, claiming `score`.
inline std::string ticketedReplay(int port, const Player& player, int score) {
    return replayFile(freshStart(player.uid, ticketFor(port, player.token)), score, 1);
}

}  // namespace cloudtest
