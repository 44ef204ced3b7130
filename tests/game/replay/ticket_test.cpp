// A recorded game is seeded from the cloud's ticket when the game has one for it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "game/replay/replay_system.h"

namespace game::replay {
namespace {

// A game that ends when told, with the ticket it is given.
struct TicketedGame final : Game {
    std::optional<Ticket> ticket;
    bool lost = false;
    StartConditions startConditions() const override { return {}; }
    std::optional<Ticket> takeTicket() override { return std::exchange(ticket, std::nullopt); }
    void applyStart(const StartConditions&) override {}
    void perform(Action) override {}
    uint32_t stateHash() const override { return 0; }
    Outcome outcome() const override { return {1, 0, lost ? EndReason::Lost : EndReason::Left, 0}; }
};

// The ticket's seed seeds the game's draws and the ticket is recorded with it, through the
// start taken again after the screen's first frame; without one the game draws its own seed.
TEST(TicketSeeds, AGameIsSeededFromItsTicketOrElseFromItsOwnDraw) {
    for (const bool ticketed : {true, false}) {
        SCOPED_TRACE(ticketed);
        eng::Engine engine{5};
        ReplaySystem replays(engine);
        TicketedGame game;
        replays.setGame(&game);
        std::optional<Replay> recorded;
        replays.onRecorded = [&](const Replay& r) { recorded = r; };
        if (ticketed) game.ticket = Game::Ticket{"ticket-7", 77};
        eng::Random own(5);
        const uint64_t ownSeed = own.bits();

        replays.gameScreenBuilt();
        eng::Random expected(ticketed ? 77 : ownSeed);
        EXPECT_EQ(engine.random().bits(), expected.bits());
        replays.allow(Action::Start);
        engine.frame(1.0 / 30);
        game.lost = true;
        engine.frame(1.0 / 30);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->start.seed, ticketed ? 77 : ownSeed);
        EXPECT_EQ(recorded->start.ticket, ticketed ? "ticket-7" : "");
    }
}

}  // namespace
}  // namespace game::replay
