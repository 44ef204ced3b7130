// The game tickets of a signed-in player: one kept in hand for the next game screen.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wire/ranked_games.h"

namespace eng {
class Engine;
}

namespace game {

// A cloud that ranks scores ranks only games played on a ticket it handed to their player. The
// desk asks for one as soon as a signed-in player holds none, so that the game screen that opens
// next takes it at once and never waits for the network: a screen that opens before the answer
// came plays on its own seed, and its game is not ranked. A ticket past half its life is
// replaced, so that a game has the other half to be played and sent in; a failed request is
// tried again after a growing wait.
class TicketDesk {
  public:
    static constexpr double kFirstRetry = 5, kLastRetry = 300;  // seconds

    // Whether `keep` would ask now: no fresh ticket in hand, none on its way, no wait to sit out.
    bool due(double now) const {
        return !asking_ && now >= nextAsk_ && (!held_ || now >= held_->staleAt);
    }
    // Asks for a ticket for `account` (signed in now) when due; `now` is the engine's real time.
    void keep(eng::Engine& engine, const std::string& account, double now);
    // The ticket in hand, once, when it is `account`'s and still fresh (another account's goes).
    std::optional<wire::Ticket> take(const std::string& account, double now);
    bool holds() const { return held_.has_value(); }
    // Whether the service said it hands out no tickets (a cloud of an earlier version, which
    // ranks games without one); it is asked again now and then.
    bool handsOutNone() const { return handsOutNone_; }

  private:
    struct Held {
        wire::Ticket ticket;
        std::string account;
        double staleAt = 0;
    };
    void answered(std::optional<wire::Ticket> ticket, const std::string& account, double now);

    std::optional<Held> held_;
    bool asking_ = false, handsOutNone_ = false;
    int failures_ = 0;
    double nextAsk_ = 0;
    std::shared_ptr<int> alive_ =
        std::make_shared<int>();  // answers outliving the desk are dropped
};

}  // namespace game
