// A game recorded by the release build (-O3) plays back the same in this build.
//
// The fixture is a bot game of Dodoz Udozi with items. When the game's play changes on purpose
// (drops, physics, difficulty), the fixture drifts and must be recorded again:
//   cmake --preset release && cmake --build --preset release
//   printf 'set yumblerFruits 3\nset cruncherFruits 1\nset itemAmulet 2\nframes 7500\nquit\n' |
//     build/release/app/yumbler --headless --script - --autoplay --seed 9
//       --scene "Dodoz Udozi" --data-dir /tmp/fixture --offline   (one line)
//   cp /tmp/fixture/replays/game-000001.yrp tests/game/replay/fixtures/dodoz-udozi-release.yrp
#include "game/replay/replay_folder.h"
#include "tests/game/replay/replay_fixture.h"

namespace {

using namespace replay_testing;

TEST(ReleaseRecording, PlaysBackTheSameInThisBuild) {
    const std::string fixture =
        std::string(YUMBLER_SOURCE_DIR) + "/tests/game/replay/fixtures/dodoz-udozi-release.yrp";
    Replay recorded;
    std::string error;
    ASSERT_TRUE(game::replay::readReplay(fixture, recorded, error)) << error;
    const auto v = playBack(fixture);
    EXPECT_EQ(v.error, "");
    EXPECT_TRUE(v.matched) << "drifted at second " << v.firstDrift
                           << "; if play changed on purpose, record the fixture again (see above)";
    EXPECT_EQ(v.outcome, recorded.outcome);
    EXPECT_EQ(v.outcome.end, game::replay::EndReason::Finished);
}

}  // namespace
