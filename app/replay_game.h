// The game as recordings see it: start conditions, actions, the state hash and the outcome.
#pragma once

#include "game/replay/replay_system.h"

namespace eng {
class Engine;
}

namespace app {

// Reaches the central state, the game screen's components and the screen graph for the
// replay system, which sits below them.
class ReplayGame final : public game::replay::Game {
  public:
    explicit ReplayGame(eng::Engine& engine) : engine_(engine) {}

    game::replay::StartConditions startConditions() const override;
    // The signed-in player's ticket, for a game of the ranked mode.
    std::optional<Ticket> takeTicket() override;
    // A ticket the script driver was given, taken by the next game screen before any other.
    void handTicket(Ticket ticket) { handed_ = std::move(ticket); }
    void applyStart(const game::replay::StartConditions& start) override;
    void perform(game::replay::Action action) override;
    uint32_t stateHash() const override;
    game::replay::Outcome outcome() const override;

  private:
    eng::Engine& engine_;
    std::optional<Ticket> handed_;
};

}  // namespace app
