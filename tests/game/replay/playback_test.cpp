// Recorded bot games play back exactly: outcome and every second's hash; one changed input
// is caught at its second.
#include <cmath>

#include "tests/game/replay/replay_fixture.h"

namespace {

using namespace replay_testing;
using game::DiffcultyLevel;
using game::replay::Action;
using game::replay::EndReason;

class RecordedBotGames : public ::testing::TestWithParam<BotGame> {};

int count(const Replay& r, std::initializer_list<Action> actions) {
    int n = 0;
    for (const auto& e : r.events)
        for (Action a : actions) n += e.action == a;
    return n;
}

// The first game opens on a program started on its screen, the second through retry.
TEST_P(RecordedBotGames, PlayBackAsTheyWerePlayed) {
    const BotGame& g = GetParam();
    const std::vector<Replay> recorded = recordBotGames(g, 2);
    ASSERT_EQ(recorded.size(), 2u);
    for (size_t i = 0; i < recorded.size(); ++i) {
        const Replay& r = recorded[i];
        SCOPED_TRACE("game " + std::to_string(i + 1));
        EXPECT_NE(r.outcome.end, EndReason::Left);
        EXPECT_GT(r.outcome.score, 0);
        EXPECT_EQ(r.hashes.size(), size_t(r.outcome.gameTime + 1e-9));
        if (g.items && i == 0) {
            EXPECT_GT(count(r, {Action::YumblerFruit, Action::CruncherFruit, Action::LuckyAmulet}),
                      0);
        }
        if (g.pauseAt >= 0 && i == 0) {
            EXPECT_EQ(count(r, {Action::Pause}), 1);
            EXPECT_EQ(count(r, {Action::Resume}), 1);
        }
        const auto v = playBack(write(g.name + std::to_string(i), r));
        EXPECT_EQ(v.error, "");
        EXPECT_TRUE(v.matched) << "drifted at second " << v.firstDrift;
        EXPECT_EQ(v.outcome, r.outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(Games, RecordedBotGames,
                         ::testing::Values(BotGame{"endlessWithItemsAndAPause", 4,
                                                   DiffcultyLevel::GRADUAL, 3, 3, 30 * 20, 30 * 25},
                                           BotGame{"endlessNoItems", 4, DiffcultyLevel::GRADUAL, 21,
                                                   0},
                                           BotGame{"fruitsEasy", 5, DiffcultyLevel::EASY, 7, 2},
                                           BotGame{"fruitsVeryHard", 5, DiffcultyLevel::VERYHARD,
                                                   11, 1, 30 * 30, 30 * 31}),
                         [](const auto& info) { return std::string(info.param.name); });

// A game left from the pause screen is kept as left, and plays back so.
TEST(ReplayPlayback, AGameLeftFromThePauseScreen) {
    BotGame g{"left", 4, DiffcultyLevel::GRADUAL, 9, 1, 30 * 40};
    g.quitAt = 30 * 41;
    const Replay r = recordBotGames(g, 1).at(0);
    EXPECT_EQ(r.outcome.end, EndReason::Left);
    EXPECT_GT(r.outcome.score, 0);
    const auto v = playBack(write("left", r));
    EXPECT_TRUE(v.matched) << "drifted at second " << v.firstDrift;
    EXPECT_EQ(v.outcome, r.outcome);
}

// One lane move after the first half minute goes the other way: the playback says so at the
// first second whose state it changed, and the outcome is not taken for the recorded one. The
// check plays no further than that second.
TEST(ReplayDrift, OneChangedInputIsReportedAtItsSecond) {
    Replay r = recordBotGames({"drift", 4, DiffcultyLevel::GRADUAL, 5, 0}, 1).at(0);
    double t = 0;
    uint32_t begin = 0;
    bool changed = false;
    for (const game::replay::Frame& f : r.frames) {
        t += f.realDelta;  // no pause: game time is real time
        for (uint32_t i = begin; i < f.eventsEnd && t > 30 && !changed; ++i)
            if (Action& a = r.events[i].action; a == Action::LaneLeft || a == Action::LaneRight) {
                a = a == Action::LaneLeft ? Action::LaneRight : Action::LaneLeft;
                changed = true;
            }
        begin = f.eventsEnd;
        if (changed) break;
    }
    ASSERT_TRUE(changed);
    const auto v = playBack(write("changed", r));
    EXPECT_FALSE(v.matched);
    EXPECT_GE(v.firstDrift, int(std::ceil(t)));
    EXPECT_LE(v.firstDrift, int(std::ceil(t)) + 1);
    ASSERT_GT(r.outcome.gameTime, v.firstDrift + 10);
    EXPECT_LE(v.outcome.gameTime, v.firstDrift + 0.1);
}

// A forged file of four hours of frames with made-up hashes: the check gives up on it after its
// first second instead of playing the four hours.
TEST(ReplayDrift, AForgedLongGameIsGivenUpAtItsFirstSecond) {
    Replay r = recordBotGames({"forged", 4, DiffcultyLevel::GRADUAL, 5, 0}, 1).at(0);
    const uint32_t startTap = r.frames.at(0).eventsEnd;
    r.events.resize(startTap);
    r.frames.assign(30 * 3600 * 4 - 30, {1.0 / 30, startTap});
    r.hashes.assign(4 * 3600, 0);
    r.outcome.score = 99'999;
    const auto v = playBack(write("forged", r));
    EXPECT_EQ(v.error, "");
    EXPECT_EQ(v.firstDrift, 1);
    EXPECT_LE(v.outcome.gameTime, 1.1);
    EXPECT_EQ(v.recorded.score, 99'999);
}

// A replay never counts as a game: nothing is saved and nothing recorded while it plays.
TEST(ReplayPlayback, WritesNoSaveAndRecordsNothing) {
    const Replay r = recordBotGames({"quiet", 5, DiffcultyLevel::HARD, 13, 1}, 1).at(0);
    const std::string path = write("quiet", r);
    Program p("viewer");
    int recordings = 0;
    p.runtime->replays.onRecorded = [&](const Replay&) { ++recordings; };
    app::ReplayPlayer player(*p.runtime);
    std::string error;
    ASSERT_TRUE(player.open(path, error)) << error;
    while (!player.done()) player.frame();
    EXPECT_TRUE(player.finish().matched);
    player.close();
    EXPECT_FALSE(std::filesystem::exists(p.folder + "/DataFile.data"));
    EXPECT_FALSE(std::filesystem::exists(p.folder + "/replays"));
    EXPECT_EQ(recordings, 0);
    EXPECT_FALSE(game::SaveSystem::suspended);
}

}  // namespace
