// The difficulty rules: the drop-mix band and the pace of each difficulty.
#include <gtest/gtest.h>

#include "engine/world/physics.h"
#include "game/gameplay/drops_controller.h"
#include "tests/game/core/core_fixture.h"

namespace game::testing {
namespace {

// Checks the rules that turn the score level in gm->diffeculty into a drop-mix band and a pace.
// dropsControl leaves its answer in the flags level1 to level6, while the pace functions write the
// static DropsController times and the gravity scale of the body they are given. Each test sets
// the score level, calls the rule directly and reads those places back, so no frames need to run.
struct Difficulty : CoreTest {
    eng::Engine engine{kSeed};
    GameManager* gm = nullptr;
    eng::Rigidbody* body = nullptr;

    void SetUp() override {
        // The base step clears GameManager::instance, so it has to come before the new GameManager
        // is created.
        CoreTest::SetUp();
        engine.registry().add(0, "game", nullptr);
        eng::Scene* scene = engine.loadSceneNow(0);
        gm = scene->create("managers")->addComponent<GameManager>();
        body = scene->create("fruit")->addComponent<eng::Rigidbody>();
    }

    // The band that is set, 1 to 6; 0 for none, -1 when more than one is.
    int band() const {
        const bool flags[] = {gm->level1, gm->level2, gm->level3,
                              gm->level4, gm->level5, gm->level6};
        int set = 0;
        for (int i = 0; i < 6; ++i) {
            if (!flags[i]) continue;
            // A second flag ends the search: with level2 and level3 both on, set is already 2 when
            // i reaches 2. This catches a step up that leaves the old band switched on.
            if (set) return -1;
            set = i + 1;
        }
        return set;
    }
};

TEST_F(Difficulty, TheDropMixBandFollowsTheScoreLevelAndHoldsBetween7And69) {
    struct Step {
        int diffeculty;
        int band;
    };
    // Played in order: each step starts from the band the one before left.
    const Step steps[] = {
        {30, 0},                                    // nothing set yet, and 7..69 sets none
        {6, 1},      {69, 1},  {70, 2},             // a score of 699 keeps level 1
        {69, 2},     {7, 2},                        // falling back keeps the higher band
        {139, 2},    {140, 3}, {299, 3}, {300, 4},  // the edges of each band
        {499, 4},    {500, 5}, {799, 5}, {800, 6},  // up to level 6
        {100000, 6}, {30, 6},  {0, 1},   {-3, 1},   // retry and quit go back to level 1
    };
    // The steps share one GameManager with no reset, so their order is part of the expectation: 30
    // gives no band at first but stays at 6 after 100000, and 69 gives 1 before 70 has been seen
    // and 2 afterwards.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.diffeculty);
        gm->diffeculty = s.diffeculty;
        gm->dropsControl();
        EXPECT_EQ(band(), s.band);
    }
}

struct Pace {
    float minTime, maxTime, gravityScale;
};

// Compares floats exactly, so the tables must use the same literals as the rules. The two times
// are static and outlast a row, so a function that skipped one would show the previous row's
// value.
void expectPace(const eng::Rigidbody& body, const Pace& p) {
    EXPECT_EQ(DropsController::minTime, p.minTime);
    EXPECT_EQ(DropsController::maxTime, p.maxTime);
    EXPECT_EQ(body.gravityScale, p.gravityScale);
}

TEST_F(Difficulty, GradualPaceByScoreLevelAtTheEdgesOfEachRow) {
    struct Row {
        int diffeculty;
        Pace pace;
    };
    // Neighbouring rows pin both sides of an edge: 99 still has gravity 2.0 and 100 already has
    // 2.2. The last row shows that the top pace has no upper limit.
    const Row rows[] = {
        {-1, {1.5f, 1.3f, 1.2f}},          {0, {1.5f, 1.3f, 1.2f}},
        {1, {1.0f, 1.2f, 1.4f}},           {2, {0.8f, 0.9f, 1.3f}},
        {4, {0.8f, 0.9f, 1.3f}},           {5, {0.5f, 0.7f, 1.4f}},
        {6, {0.5f, 0.7f, 1.4f}},           {7, {0.45f, 0.5f, 1.8f}},
        {9, {0.45f, 0.5f, 1.8f}},          {10, {0.4f, 0.5f, 2.0f}},
        {99, {0.4f, 0.5f, 2.0f}},          {100, {0.4f, 0.4f, 2.2f}},
        {199, {0.4f, 0.4f, 2.2f}},         {200, {0.39f, 0.39f, 2.25f}},
        {499, {0.39f, 0.39f, 2.25f}},      {500, {0.385f, 0.385f, 2.3f}},
        {899, {0.385f, 0.385f, 2.3f}},     {900, {0.375f, 0.375f, 2.3f}},
        {1 << 30, {0.375f, 0.375f, 2.3f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.diffeculty);
        gm->diffeculty = r.diffeculty;
        // The call receives only the body, so the score level has to be set on the central state
        // beforehand.
        GameManager::diffecultyChanger(*body);
        expectPace(*body, r.pace);
    }
}

TEST_F(Difficulty, FixedDifficultiesIgnoreTheScoreLevel) {
    struct Row {
        const char* name;
        void (*apply)(eng::Rigidbody&);
        Pace pace;
    };
    const Row rows[] = {
        {"Easy", &GameManager::Easy, {1.5f, 1.5f, 1.2f}},
        {"Normal", &GameManager::Normal, {1.0f, 1.0f, 1.4f}},
        {"Hard", &GameManager::Hard, {0.6f, 0.6f, 1.7f}},
        {"VeryHard", &GameManager::VeryHard, {0.4f, 0.4f, 2.3f}},
        {"AmuDif", &GameManager::AmuDif, {0.4f, 0.4f, 2.3f}},
    };
    for (const Row& r : rows) {
        // Under the gradual rule 0 and 950 give opposite ends of the table, gravity 1.2 and 2.3,
        // so a fixed difficulty that read the score level would fail at one of them.
        for (int d : {0, 950}) {
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(d));
            gm->diffeculty = d;
            r.apply(*body);
            expectPace(*body, r.pace);
        }
    }
}

}  // namespace
}  // namespace game::testing
