// What the game-over panel of the real game says of a new best, signed in to a loopback cloud
// that plays every replay back with the real program.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/server.h"
#include "online_steps.h"

namespace {

using nlohmann::json;

struct LiveNotes : online::LoopbackCloud {
    // The bot plays far faster than real time: the cloud's clock is moved on where a game is
    // to look played in its ticket's window.
    void configure(cloud::ServerOptions& options) override {
        options.verifier = YUMBLER_BINARY;
        options.clock = [this] { return cloud::systemSeconds() + ahead.load(); };
        options.ticketSlackSeconds = 0;  // a bot's game never fits the moments its ticket is old
    }
    std::atomic<std::int64_t> ahead{0};

    // The notes the game-over panels showed, in the order they first came, until one told a
    // verdict (or `frames` ran out).
    static std::string notesSeen(Session& game, int frames) {
        const char* notes[] = {"checking", "ranked", "refusedFast", "notReady"};
        std::string seen;
        for (int f = 0; f < frames; f += 5) {
            game("frames 5");
            for (const char* n : notes) {
                const json found = game(std::string("find scoreStatus/notes/") + n);
                if (!found.value("activeInHierarchy", false) || seen.find(n) != std::string::npos)
                    continue;
                seen += std::string(seen.empty() ? "" : " ") + n;
                if (std::string(n) != "checking") return seen;
            }
        }
        return seen;
    }
};

// Signed in, the game plays on the ticket it asked for: a bot's game, played far faster than
// real time, is refused, and the panel says the game ran faster than a real game can; with the
// cloud's clock moved on as if the game had been played in real time, the panel says the new
// best is being checked, then that it is on the leaderboard.
TEST_F(LiveNotes, TheGameOverPanelFollowsTheNewBestToItsVerdict) {
    for (const bool inTime : {false, true}) {
        SCOPED_TRACE(inTime);
        const std::string dir = online::folder(inTime ? "in-time" : "too-fast");
        Session game(dir, "--cloud-url " + root + " --scene 1 --autoplay --seed 3");
        game("set tutorial false");
        online::acceptTheAgreement(game);
        if (inTime) ahead += 600;  // well within the ID token's hour
        game("wait 3");
        game("click start");
        game("frames 20");
        game("click vivureVorira");
        const std::string seen = notesSeen(game, 30 * 600);
        if (inTime)
            EXPECT_EQ(seen, "checking ranked");
        else  // the refusal may come before a look at the panel sees it checking
            EXPECT_TRUE(seen == "refusedFast" || seen == "checking refusedFast") << seen;
    }
}

}  // namespace
