// The drop spawner: the mix, the counters, the pools and the amulets.
#include <map>
#include <string>

#include "tests/game/gameplay/play_fixture.h"

namespace game::testing {
namespace {

using CT = CollectableType;

bool fruitSide(CT kind) {
    return !CollecableController::isObstacle(kind);
}

struct Drops : PlayScreen {
    void SetUp() override {
        PlayScreen::SetUp();
        build();
    }
    // Only the listed drop-mix flags are set.
    void setFlags(std::initializer_list<int> bands) {
        bool* flags[] = {&gm->level1, &gm->level2, &gm->level3,
                         &gm->level4, &gm->level5, &gm->level6};
        for (bool* f : flags) *f = false;
        for (int b : bands) *flags[b - 1] = true;
    }
    // Runs one amulet release and names it by a letter, so a series of releases reads as a string
    // such as LLLE. No release, or any other kind, gives a question mark and breaks the
    // comparison.
    char amulet() {
        auto kind = released([this] { drops->amuletControls(); });
        return kind == CT::luckyAmulet ? 'L' : kind == CT::evilAmulet ? 'E' : '?';
    }
};

// The first set flag fixes the band, and a roll of at most 6 minus the band is fruit. With flags 3
// and 5 the limit is 3, not 1; in band 6 it is 0, which no roll reaches.
TEST_F(Drops, TheFirstSetFlagAndTheRollPickFruitOrObstacle) {
    struct Case {
        std::initializer_list<int> flags;
        int band;
    };
    for (const Case& c : {Case{{1}, 1}, Case{{2}, 2}, Case{{3, 5}, 3}, Case{{4}, 4},
                          Case{{5, 6}, 5}, Case{{6}, 6}}) {
        SCOPED_TRACE("band " + std::to_string(c.band));
        setFlags(c.flags);
        int fruits = 0;
        for (int i = 0; i < 120; ++i) {
            auto kind = dropOnce();
            ASSERT_TRUE(kind);
            ASSERT_EQ(fruitSide(*kind), drops->drops <= 6 - c.band) << "roll " << drops->drops;
            fruits += fruitSide(*kind);
        }
        if (c.band == 6)
            EXPECT_EQ(fruits, 0);
        else
            EXPECT_GT(fruits, 0);
    }
}

TEST_F(Drops, WithoutADropMixFlagNothingFallsAndNoCounterMoves) {
    setFlags({});
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(dropOnce());
    drops->lucky = true;  // the fruit chain needs a band as well
    EXPECT_FALSE(dropOnce());
    EXPECT_EQ(drops->megaItemCounter + drops->gigaItemCounter + drops->amuletCounter +
                  drops->megaObstacleCounter,
              0);
}

// Each effect is paired with the band that works against it: lucky with band 6, where the roll
// never gives fruit, and badluck with band 1, where five of six rolls would. Both effects together
// cancel out and the roll decides again, which in band 6 still means an obstacle.
TEST_F(Drops, AnAmuletEffectAloneDecidesTheDrop) {
    enum class Expect { Fruit, Obstacle, Roll };
    struct Case {
        bool lucky, badluck;
        int band;
        Expect expect;
    };
    for (const Case& c :
         {Case{true, false, 6, Expect::Fruit}, Case{false, true, 1, Expect::Obstacle},
          Case{true, true, 6, Expect::Obstacle}, Case{true, true, 1, Expect::Roll}}) {
        SCOPED_TRACE(::testing::Message()
                     << "lucky " << c.lucky << " badluck " << c.badluck << " band " << c.band);
        setFlags({c.band});
        drops->lucky = c.lucky;
        drops->badluck = c.badluck;
        for (int i = 0; i < 60; ++i) {
            auto kind = dropOnce();
            ASSERT_TRUE(kind);
            const bool fruit = c.expect == Expect::Fruit ||
                               (c.expect == Expect::Roll && drops->drops <= 6 - c.band);
            ASSERT_EQ(fruitSide(*kind), fruit);
        }
    }
}

// Counts, over many fruit drops, how many of each kind fall before the next better one.
TEST_F(Drops, TheFruitChainFollowsTheThresholdsOfTheBand) {
    struct Range {
        int lo, hi;
    };
    // The ranges hold the fewest and the most drops of one kind before the better kind; the amulet
    // needs an exact number of item3. Band 1 reads: 2 to 4 item1 per item2, 2 or 3 item2 per
    // item3, 8 item3 per amulet.
    struct Case {
        int band;
        Range item1BeforeItem2, item2BeforeItem3;
        int item3BeforeAmulet;
    };
    for (const Case& c :
         {Case{1, {2, 4}, {2, 3}, 8}, Case{2, {2, 4}, {2, 2}, 8}, Case{3, {2, 3}, {2, 2}, 7},
          Case{4, {2, 3}, {2, 2}, 7}, Case{5, {2, 2}, {2, 2}, 6}, Case{6, {2, 2}, {2, 2}, 6}}) {
        SCOPED_TRACE("band " + std::to_string(c.band));
        setFlags({c.band});
        drops->megaItemCounter = drops->gigaItemCounter = drops->amuletCounter = 0;
        drops->pos = 2;
        std::map<CT, int> since;  // drops of each kind since the kind above it last fell
        // An inverted start range: 99 is above and 0 below any expected count, so the first
        // recorded run replaces both ends.
        std::map<CT, Range> seen{{CT::item1, {99, 0}}, {CT::item2, {99, 0}}};
        int amulets = 0;
        auto record = [&](CT below) {
            seen[below].lo = std::min(seen[below].lo, since[below]);
            seen[below].hi = std::max(seen[below].hi, since[below]);
            since[below] = 0;
        };
        // A full band 1 round can take 8 item3, 24 item2 and 96 item1, plus any item1 that fall
        // just before an item3. 3000 drops therefore cover many rounds, enough for both ends of
        // each range to appear.
        for (int i = 0; i < 3000; ++i) {
            auto kind = released([this] { drops->itemDrops(); });
            ASSERT_TRUE(kind);
            switch (*kind) {
                case CT::item1:
                    ++since[CT::item1];
                    break;
                case CT::item2:
                    record(CT::item1);
                    ++since[CT::item2];
                    break;
                case CT::item3:
                    record(CT::item2);
                    // Any item1 since the last item2 led to an item3 instead, so they are
                    // discarded; kept, they would lengthen the next recorded run.
                    since[CT::item1] = 0;
                    ++since[CT::item3];
                    break;
                default:
                    // Any other kind is taken for an amulet. It must follow exactly the listed
                    // number of item3, and then all counts restart, unfinished runs included.
                    ASSERT_EQ(since[CT::item3], c.item3BeforeAmulet);
                    since = {};
                    ++amulets;
            }
        }
        EXPECT_EQ(seen[CT::item1].lo, c.item1BeforeItem2.lo);
        EXPECT_EQ(seen[CT::item1].hi, c.item1BeforeItem2.hi);
        EXPECT_EQ(seen[CT::item2].lo, c.item2BeforeItem3.lo);
        EXPECT_EQ(seen[CT::item2].hi, c.item2BeforeItem3.hi);
        EXPECT_GT(amulets, 0);
    }
}

TEST_F(Drops, AnItem3DuringAnEffectRestartsTheAmuletCountButADueAmuletStillFalls) {
    setFlags({5});
    drops->pos = 1;
    drops->lucky = true;
    // Two counted item2 are the band 5 threshold, so the next fruit is an item3. Outside an effect
    // it would add to the amulet count; during one the count goes from 3 to 0.
    drops->gigaItemCounter = 2;
    drops->amuletCounter = 3;
    EXPECT_EQ(released([this] { drops->itemDrops(); }), CT::item3);
    EXPECT_EQ(drops->amuletCounter, 0);

    // Both an item3 and an amulet are due now: 2 and 6 are the band 5 thresholds. The amulet wins
    // even during the effect, and its release clears all three counters.
    drops->gigaItemCounter = 2;
    drops->amuletCounter = 6;  // already due when the effect began
    EXPECT_EQ(released([this] { drops->itemDrops(); }), CT::luckyAmulet);
    EXPECT_EQ(drops->megaItemCounter + drops->gigaItemCounter + drops->amuletCounter, 0);
}

TEST_F(Drops, EverySixteenthObstacleIsAnObstacle2) {
    drops->pos = 3;
    for (int n = 1; n <= 48; ++n)
        EXPECT_EQ(released([this] { drops->obstacleDrops(); }),
                  n % 16 == 0 ? CT::obstacle2 : CT::obstacle1)
            << "obstacle " << n;
}

TEST_F(Drops, TheAmuletKindFollowsTheScoreLevel) {
    struct Case {
        int diffeculty;
        std::string cycle;
    };
    // The values sit on both sides of each step, such as 49 and 50. Below 300 a cycle opens with
    // the lucky amulets and ends on one evil; from 300 it opens with the evil ones and ends on one
    // lucky.
    for (const Case& c :
         {Case{0, "LLLE"}, Case{49, "LLLE"}, Case{50, "LLE"}, Case{99, "LLE"}, Case{100, "LE"},
          Case{299, "LE"}, Case{300, "EEL"}, Case{499, "EEL"}, Case{500, "EEEL"}, Case{899, "EEEL"},
          Case{900, "EEEEL"}, Case{5000, "EEEEL"}}) {
        SCOPED_TRACE("diffeculty " + std::to_string(c.diffeculty));
        gm->diffeculty = c.diffeculty;
        drops->amuletTypeCounter = 0;
        drops->pos = 2;
        std::string sequence;
        for (size_t i = 0; i < 2 * c.cycle.size(); ++i) {
            drops->megaItemCounter = drops->gigaItemCounter = drops->amuletCounter = 3;
            sequence += amulet();
            EXPECT_EQ(drops->megaItemCounter + drops->gigaItemCounter + drops->amuletCounter, 0);
        }
        EXPECT_EQ(sequence, c.cycle + c.cycle);
    }
}

TEST_F(Drops, TheAmuletCountCarriesIntoANewBand) {
    drops->pos = 2;
    // The empty string makes + append the letters; two chars alone would be added as numbers.
    EXPECT_EQ(std::string() + amulet() + amulet(), "LL");
    gm->diffeculty = 100;  // one lucky amulet, then the evil one
    // The count of 2 built up in the LLLE cycle already exceeds the single lucky amulet of LE, so
    // the evil one falls at once. The counter returns to 0 and the new cycle begins with L.
    EXPECT_EQ(amulet(), 'E');
    EXPECT_EQ(drops->amuletTypeCounter, 0);
    EXPECT_EQ(amulet(), 'L');
}

TEST_F(Drops, AFullPoolReleasesNothingButStillCounts) {
    drops->pos = 2;
    for (auto& o : drops->collecatble)
        if (of(o.get()).type == CT::item1) o->setActive(true);
    for (auto& o : drops->obstacle)
        if (of(o.get()).type == CT::obstacle1) o->setActive(true);
    auto activeCount = [this] {
        int n = 0;
        for (eng::GameObject* o : pooled()) n += o->activeSelf();
        return n;
    };
    const int before = activeCount();
    drops->itemDrops();
    drops->obstacleDrops();
    EXPECT_EQ(activeCount(), before);
    EXPECT_EQ(drops->megaItemCounter, 1);
    EXPECT_EQ(drops->megaObstacleCounter, 1);
}

struct DodozDrops : PlayScreen {
    void SetUp() override {
        PlayScreen::SetUp();
        build(LevelMode::VivarIzozi);
    }
};

TEST_F(DodozDrops, TheRollAloneDecidesAndEachFruitSpendsTheSupply) {
    gm->level6 = true;  // neither the band nor an effect matters here
    drops->lucky = true;
    for (int i = 0; i < 90; ++i) {
        const int supply = gm->totalScores;
        auto kind = dropOnce();
        const bool fruit = drops->drops <= 5;
        ASSERT_EQ(kind, fruit ? CT::item1 : CT::obstacle1);
        ASSERT_EQ(gm->totalScores, supply - (fruit ? 1 : 0));
    }
}

TEST_F(DodozDrops, AFruitWithoutAFreeObjectStillSpendsTheSupply) {
    for (auto& o : drops->collecatble) o->setActive(true);
    int fruitRolls = 0;
    for (int i = 0; i < 30; ++i) {
        drops->dropOnce();
        fruitRolls += drops->drops <= 5;
    }
    ASSERT_GT(fruitRolls, 0);
    EXPECT_EQ(gm->totalScores, 100 - fruitRolls);
}

TEST_F(Drops, AReleaseAppliesTheChosenDifficulty) {
    struct Case {
        DiffcultyLevel level;
        bool lucky, badluck;
        float gravity, minTime, maxTime;
    };
    using DL = DiffcultyLevel;
    // Effects change the values only under GRADUAL, where either one or both give the VERYHARD set
    // of 2.3 and 0.4; NORMAL with lucky keeps its own.
    for (const Case& c : {Case{DL::EASY, false, false, 1.2f, 1.5f, 1.5f},
                          Case{DL::NORMAL, true, false, 1.4f, 1.0f, 1.0f},
                          Case{DL::HARD, false, false, 1.7f, 0.6f, 0.6f},
                          Case{DL::VERYHARD, false, false, 2.3f, 0.4f, 0.4f},
                          Case{DL::GRADUAL, false, false, 1.2f, 1.5f, 1.3f},
                          Case{DL::GRADUAL, true, false, 2.3f, 0.4f, 0.4f},
                          Case{DL::GRADUAL, false, true, 2.3f, 0.4f, 0.4f},
                          Case{DL::GRADUAL, true, true, 2.3f, 0.4f, 0.4f}}) {
        SCOPED_TRACE(::testing::Message() << "level " << game::name(c.level) << " lucky " << c.lucky
                                          << " badluck " << c.badluck);
        gm->level = c.level;
        drops->lucky = c.lucky;
        drops->badluck = c.badluck;
        eng::GameObject* fruit = drops->collecatble.front().get();
        fruit->getComponent<eng::Collider>()->setEnabled(false);
        fruit->getComponent<eng::SpriteRenderer>()->setEnabled(false);
        drops->Activator(*fruit, *drops->right);
        EXPECT_TRUE(fruit->activeSelf());
        EXPECT_EQ(fruit->worldPosition(), drops->right->worldPosition());
        EXPECT_FLOAT_EQ(fruit->getComponent<eng::Rigidbody>()->gravityScale, c.gravity);
        // These bounds are static, so each release overwrites what the last one set; the drop loop
        // takes its next wait from them.
        EXPECT_FLOAT_EQ(DropsController::minTime, c.minTime);
        EXPECT_FLOAT_EQ(DropsController::maxTime, c.maxTime);
        EXPECT_TRUE(fruit->getComponent<eng::Collider>()->enabled());
        EXPECT_TRUE(fruit->getComponent<eng::SpriteRenderer>()->enabled());
        EXPECT_GE(drops->DropSound.pitch, 1.0f);
        EXPECT_LE(drops->DropSound.pitch, 1.5f);
        fruit->setActive(false);
    }
    EXPECT_GT(playing(beep), 0);
}

TEST_F(Drops, AReleaseStartsOverFromTheSpawnPoint) {
    eng::GameObject* amulet = drops->luckyAmulet.get();
    drops->Activator(*amulet, *drops->left);
    seconds(1);  // falling
    amulet->getComponent<eng::Collider>()->setEnabled(false);
    amulet->getComponent<eng::SpriteRenderer>()->setEnabled(false);
    ASSERT_LT(amulet->worldPosition().y, kSpawnY - 3);

    drops->Activator(*amulet, *drops->center);  // still active
    EXPECT_EQ(amulet->worldPosition(), drops->center->worldPosition());
    EXPECT_TRUE(amulet->getComponent<eng::Collider>()->enabled());
    EXPECT_TRUE(amulet->getComponent<eng::SpriteRenderer>()->enabled());
    // More than 3 units in one second from rest means a speed of at least 6 units per second, so
    // at 30 frames a second an object that kept it would fall about 0.2 in this frame and miss the
    // 0.1 margin.
    frames(1);
    EXPECT_GT(amulet->worldPosition().y, kSpawnY - 0.1f);  // from rest, not at its old speed
}

TEST_F(Drops, NothingFallsUntilAStartPromptIsUsed) {
    seconds(30);
    for (eng::GameObject* o : pooled()) EXPECT_FALSE(o->activeSelf()) << o->name();
    startGame();
    seconds(5);
    EXPECT_NE(drops->drops, 0);
}

TEST_F(Drops, TheLoopEndsForGoodWhenTheGameFails) {
    startGame();
    seconds(3);
    gm->failed = true;
    // Long enough for a waiting loop to wake and see the failure, as waits last 2 s at most by
    // default. Clearing failed afterwards shows that the loop ended rather than paused.
    seconds(3);
    gm->failed = false;
    returnAll();
    seconds(5);
    for (eng::GameObject* o : pooled()) EXPECT_FALSE(o->activeSelf()) << o->name();
}

TEST_F(DodozDrops, TheWaitFollowsTheBoundsThatTheLastReleaseSet) {
    gm->level = DiffcultyLevel::HARD;  // 0.6 s between drops
    startGame();
    seconds(30);
    // Each fruit roll spends one from the 100, with or without a free object, so the difference
    // counts fruit rolls even when the pool is full.
    const int fruits = 100 - gm->totalScores;
    EXPECT_GE(fruits, 30);  // about 5 in 6 of 50 passes; the 1 to 2 s default would give 20
    EXPECT_LE(fruits, 51);
}

TEST_F(DodozDrops, TheLoopEndsOnceTheSupplyIsSpent) {
    // Two fruit rolls use this up. The supply must stop at exactly 0, and after that not even an
    // obstacle may fall.
    gm->totalScores = 2;
    startGame();
    seconds(20);
    EXPECT_EQ(gm->totalScores, 0);
    returnAll();
    seconds(5);
    for (eng::GameObject* o : pooled()) EXPECT_FALSE(o->activeSelf()) << o->name();
}

}  // namespace
}  // namespace game::testing
