// Tests of the physics world: falling, trigger entries, disabled bodies, teleports, stale handles.
#include "engine/platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "engine/core/log.h"

namespace eng {
namespace {

// Steps a PhysicsWorld at its fixed rate and checks where bodies end up, which trigger entries
// each step reports, and how handles behave once their body or collider is gone. The fixture
// shares one world with a fruit and a player between its helpers and the test; a test either
// places them itself or starts from placeOverlapping(). Keys and tags given to the definitions
// come back in the entries, which is how a test knows who met whom. entered() covers the latest
// step alone, so it has to be read after every step.
constexpr std::uint64_t kFruitCollider = 11;
constexpr std::uint64_t kFruitBody = 1;
// Larger than the fruit's key, so ordered() puts the fruit first and the player second.
constexpr std::uint64_t kPlayerCollider = 22;
constexpr std::uint64_t kPlayerBody = 2;

// Works on its own copy of the definition, so a fresh circle or box can be wrapped where it is
// passed to addCollider().
ColliderDef keyed(ColliderDef def, bool trigger, std::uint64_t key, std::string_view tag) {
    def.trigger = trigger;
    def.key = key;
    def.tag = tag;
    return def;
}

// Sides ordered by collider key, since Box2D picks which fixture is "A".
std::pair<TriggerSide, TriggerSide> ordered(const TriggerEvent& event) {
    if (event.a.collider <= event.b.collider) return {event.a, event.b};
    return {event.b, event.a};
}

// Every test gets a new world, so no entry, body or slot carries over from another one.
class PhysicsWorldTest : public ::testing::Test {
  protected:
    // Steps for the given time and returns how many entries were reported.
    int runFor(double seconds) {
        int entries = 0;
        // Rounded, not cut off: 0.1 s at 50 Hz may divide to slightly less than 5 and would then
        // lose a step.
        for (int i = 0; i < std::lround(seconds / PhysicsWorld::kFixedStep); ++i) {
            world.step(PhysicsWorld::kFixedStep);
            // The next step replaces the list, so entries are added up here, inside the loop.
            entries += static_cast<int>(world.entered().size());
        }
        return entries;
    }

    BodyId fruitBody(PhysicsVec2 at, float gravityScale, BodyType type = BodyType::Dynamic) {
        return world.createBody(
            {.type = type, .position = at, .gravityScale = gravityScale, .key = kFruitBody});
    }

    // A fruit hanging in the air, already inside the player's box.
    void placeOverlapping() {
        // Without gravity the fruit stays at 0.5; with its radius of 0.25 it lies well inside the
        // box, which reaches 1 unit each way from the origin. Entries then come only from what a
        // test changes.
        fruit = fruitBody({0.0f, 0.5f}, 0.0f);
        fruitCollider = world.addCollider(
            fruit, keyed(ColliderDef::circle(0.25f), true, kFruitCollider, "Fruit"));
        player = world.createBody({.type = BodyType::Kinematic, .key = kPlayerBody});
        playerCollider = world.addCollider(
            player, keyed(ColliderDef::box({1.0f, 1.0f}), true, kPlayerCollider, "Player"));
    }

    PhysicsWorld world;
    // Handles name nothing until placeOverlapping() or the test itself assigns them.
    BodyId fruit, player;
    ColliderId fruitCollider, playerCollider;
};

// Start velocity and gravity scale are varied separately, so that drift without gravity and a
// throw against it are both covered.
struct FallCase {
    float gravityScale;
    PhysicsVec2 velocity;
};

class FallTest : public PhysicsWorldTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(FallTest, MovesByVelocityAndScaledGravityInOneSecond) {
    const FallCase& c = GetParam();
    BodyId body = world.createBody(
        {.position = {5.0f, 15.0f}, .gravityScale = c.gravityScale, .linearVelocity = c.velocity});
    world.addCollider(body, ColliderDef::circle(0.25f));
    runFor(1.0);

    // After one second the exact fall is half of gravity times the scale. Fifty semi-implicit
    // steps give 1 + 1/50 of that, inside the 3% allowed; the small constant keeps a tolerance
    // when the scale is 0 and there is no drop.
    const float drop = 0.5f * PhysicsWorld::kGravity * c.gravityScale;
    // Box2D integrates semi-implicitly, which overshoots the exact fall by about 2% at 50 Hz.
    const float tolerance = 0.03f * drop + 1e-4f;
    EXPECT_NEAR(world.position(body).x, 5.0f + c.velocity.x, tolerance);
    EXPECT_NEAR(world.position(body).y, 15.0f + c.velocity.y - drop, tolerance);
}

INSTANTIATE_TEST_SUITE_P(GravityScales, FallTest,
                         ::testing::Values(FallCase{1.0f, {}}, FallCase{0.5f, {}},
                                           FallCase{0.0f, {}}, FallCase{0.0f, {1.5f, -2.0f}},
                                           FallCase{2.0f, {0.0f, 3.0f}}),
                         [](const auto& info) {
                             const FallCase& c = info.param;
                             const bool moving = c.velocity.x != 0 || c.velocity.y != 0;
                             // Test names may not hold a decimal point, so the scale is multiplied
                             // by ten: 0.5 becomes Scale5. The suffix keeps the two cases with
                             // scale 0 apart, as names must be unique.
                             return "Scale" + std::to_string(int(c.gravityScale * 10)) +
                                    (moving ? "Moving" : "AtRest");
                         });

TEST_F(PhysicsWorldTest, FallingTriggerEntersPlayerOnceWithBothKeysAndTags) {
    // The box below reaches up to y = 3, so a fruit of radius 0.25 starting at 4 first touches it
    // when its centre is at 3.25.
    fruit = fruitBody({0.0f, 4.0f}, 1.0f);
    world.addCollider(fruit, keyed(ColliderDef::circle(0.25f), true, kFruitCollider, "Fruit"));
    player = world.createBody({.type = BodyType::Kinematic, .key = kPlayerBody});
    world.addCollider(player,
                      keyed(ColliderDef::box({1.0f, 3.0f}), true, kPlayerCollider, "Player"));

    int entries = 0;
    for (int i = 0; i < 50; ++i) {  // falls about 5 units: it ends deep inside the box
        world.step(PhysicsWorld::kFixedStep);
        // Steps without an entry are skipped; the checks below run for the one step that reports
        // the touch.
        if (world.entered().empty()) continue;
        ++entries;
        ASSERT_EQ(world.entered().size(), 1u);
        EXPECT_LE(world.position(fruit).y - 0.25f, 3.0f) << "reported before it touched";
        auto [a, b] = ordered(world.entered()[0]);
        EXPECT_EQ(a.collider, kFruitCollider);
        EXPECT_EQ(a.body, kFruitBody);
        EXPECT_EQ(a.tag, "Fruit");
        EXPECT_EQ(b.collider, kPlayerCollider);
        EXPECT_EQ(b.body, kPlayerBody);
        EXPECT_EQ(b.tag, "Player");
    }
    // The fruit stays inside for many steps after it touches, and these must not report it again.
    EXPECT_EQ(entries, 1);
    EXPECT_GT(world.position(fruit).y, -3.0f) << "the fruit left the box, so the test proves less";
}

// One pairing of body types and trigger flags, with the number of entries it must give.
struct PairCase {
    const char* name;
    BodyType fruitType;
    bool fruitTrigger;
    BodyType playerType;
    bool playerTrigger;
    int entries;
};

// Adds the parameter to the shared fixture; the world is new for each pairing.
class PairTest : public PhysicsWorldTest, public ::testing::WithParamInterface<PairCase> {};

// A fruit moving down through the player's box, by gravity or (when not dynamic) by velocity.
TEST_P(PairTest, ReportsOverlapOnlyWhenATriggerMeetsADynamicBody) {
    const PairCase& c = GetParam();
    // By velocity alone the fruit goes from y = 2 to 0.5 in the half second, touching the box top
    // at 1 after 0.25 s. So even the pairs without a dynamic body do overlap, and their 0 entries
    // are not for lack of contact.
    fruit = world.createBody({.type = c.fruitType,
                              .position = {0.0f, 2.0f},
                              .linearVelocity = {0.0f, -3.0f},
                              .key = kFruitBody});
    world.addCollider(fruit,
                      keyed(ColliderDef::circle(0.25f), c.fruitTrigger, kFruitCollider, "Fruit"));
    player = world.createBody({.type = c.playerType, .key = kPlayerBody});
    world.addCollider(
        player, keyed(ColliderDef::box({1.0f, 1.0f}), c.playerTrigger, kPlayerCollider, "Player"));

    EXPECT_EQ(runFor(0.5), c.entries);
}

// An entry needs at least one trigger and at least one dynamic body, on either side: two solids
// collide without an entry, and two bodies that are both static or kinematic never form a contact
// in Box2D.
INSTANTIATE_TEST_SUITE_P(
    BodyKinds, PairTest,
    ::testing::Values(
        PairCase{"TriggerIntoKinematicTrigger", BodyType::Dynamic, true, BodyType::Kinematic, true,
                 1},
        PairCase{"TriggerIntoKinematicSolid", BodyType::Dynamic, true, BodyType::Kinematic, false,
                 1},
        PairCase{"SolidIntoKinematicTrigger", BodyType::Dynamic, false, BodyType::Kinematic, true,
                 1},
        PairCase{"TriggerIntoStaticTrigger", BodyType::Dynamic, true, BodyType::Static, true, 1},
        PairCase{"TriggerIntoStaticSolid", BodyType::Dynamic, true, BodyType::Static, false, 1},
        PairCase{"SolidsOnlyCollide", BodyType::Dynamic, false, BodyType::Static, false, 0},
        PairCase{"KinematicMeetsStaticNever", BodyType::Kinematic, true, BodyType::Static, true, 0},
        PairCase{"KinematicMeetsKinematicNever", BodyType::Kinematic, true, BodyType::Kinematic,
                 true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Says which of the two colliders is switched and whether the world steps in between.
struct ToggleCase {
    const char* name;
    bool togglePlayer;  // otherwise the fruit's collider
    // When false, off and on again both fall between two steps, and this must still count as a new
    // entry.
    bool stepWhileOff;
};

class ColliderToggleTest : public PhysicsWorldTest,
                           public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ColliderToggleTest, OffAndOnAgainWhileOverlappingReportsANewEntry) {
    const ToggleCase& c = GetParam();
    placeOverlapping();
    // The first entry has to be over before the switching, or it would be mistaken for the new
    // one.
    ASSERT_EQ(runFor(0.1), 1);
    ColliderId toggled = c.togglePlayer ? playerCollider : fruitCollider;

    world.setColliderEnabled(toggled, false);
    EXPECT_FALSE(world.colliderEnabled(toggled));
    if (c.stepWhileOff) {
        EXPECT_EQ(runFor(0.1), 0) << "a switched-off collider touched something";
    }
    world.setColliderEnabled(toggled, true);
    EXPECT_EQ(runFor(0.1), 1);

    world.setColliderEnabled(toggled, true);
    EXPECT_EQ(runFor(0.1), 0) << "enabling an enabled collider is no change";
}

INSTANTIATE_TEST_SUITE_P(Sides, ColliderToggleTest,
                         ::testing::Values(ToggleCase{"FruitAcrossSteps", false, true},
                                           ToggleCase{"FruitWithinOneStep", false, false},
                                           ToggleCase{"PlayerAcrossSteps", true, true},
                                           ToggleCase{"PlayerWithinOneStep", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsWorldTest, DisabledBodyNeitherMovesNorReports) {
    fruit = world.createBody({.position = {0.0f, 0.5f}, .key = kFruitBody, .enabled = false});
    world.addCollider(fruit, keyed(ColliderDef::circle(0.25f), true, kFruitCollider, "Fruit"));
    player = world.createBody({.type = BodyType::Kinematic, .key = kPlayerBody});
    world.addCollider(player,
                      keyed(ColliderDef::box({1.0f, 1.0f}), true, kPlayerCollider, "Player"));

    EXPECT_EQ(runFor(0.2), 0);
    // Compared exactly: even one step of gravity would have moved the body.
    EXPECT_EQ(world.position(fruit), (PhysicsVec2{0.0f, 0.5f}));

    // Set before the body is enabled, so that the fruit stays where it overlaps the player and the
    // later switching finds it there.
    world.setGravityScale(fruit, 0.0f);
    world.setBodyEnabled(fruit, true);
    EXPECT_EQ(runFor(0.1), 1);
    world.setBodyEnabled(fruit, false);
    EXPECT_FALSE(world.bodyEnabled(fruit));
    EXPECT_EQ(runFor(0.1), 0);
    world.setBodyEnabled(fruit, true);
    EXPECT_EQ(runFor(0.1), 1) << "re-enabled while overlapping is a new entry";
}

TEST_F(PhysicsWorldTest, TeleportingThePlayerOntoAFruitReportsOnTheNextStep) {
    fruit = fruitBody({0.0f, 0.0f}, 0.0f);
    world.addCollider(fruit, keyed(ColliderDef::circle(0.25f), true, kFruitCollider, "Fruit"));
    player = world.createBody({.type = BodyType::Kinematic, .position = {-3.0f, 0.0f}});
    world.addCollider(player,
                      keyed(ColliderDef::box({0.5f, 0.5f}), true, kPlayerCollider, "Player"));
    // One second is longer than the half second of rest after which Box2D lets a body sleep. Two
    // sleeping bodies would get no new contact.
    ASSERT_EQ(runFor(1.0), 0) << "a player at rest must not fall asleep and miss the fruit";

    world.setPosition(player, {0.0f, 0.0f});
    EXPECT_EQ(world.position(player), (PhysicsVec2{0.0f, 0.0f}));
    // A single step has to be enough for the new position to be noticed.
    world.step(PhysicsWorld::kFixedStep);
    EXPECT_EQ(world.entered().size(), 1u);
}

// A shape on a turned body, and a point where a small probe must or must not touch it.
struct PlacementCase {
    const char* name;
    ColliderDef shape;
    float bodyRotation;
    PhysicsVec2 probe;
    bool overlaps;
};

class PlacementTest : public PhysicsWorldTest,
                      public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, ShapeSitsAtItsOffsetTurnedWithTheBody) {
    const PlacementCase& c = GetParam();
    BodyId shape = world.createBody({.type = BodyType::Static, .rotation = c.bodyRotation});
    world.addCollider(shape, c.shape);
    // The probe is dynamic and its collider a trigger, which is all that an entry needs, so the
    // shape can be static and solid. Without gravity it stays at the point being asked about.
    BodyId probe = fruitBody(c.probe, 0.0f);
    world.addCollider(probe, keyed(ColliderDef::circle(0.1f), true, kFruitCollider, "Probe"));

    // Two steps at 50 Hz.
    EXPECT_EQ(runFor(0.04), c.overlaps ? 1 : 0);
}

// In radians, counterclockwise: it carries an offset of (0, 2) to (-2, 0), where the last case
// looks for the box. It also stands the flat box upright, so its half width of 2 reaches the probe
// at 1.5.
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;

INSTANTIATE_TEST_SUITE_P(
    Shapes, PlacementTest,
    ::testing::Values(
        PlacementCase{
            "CircleAtOffset", ColliderDef::circle(0.5f, {2.0f, 0.0f}), 0.0f, {2.0f, 0.0f}, true},
        PlacementCase{
            "CircleNotAtOrigin", ColliderDef::circle(0.5f, {2.0f, 0.0f}), 0.0f, {}, false},
        PlacementCase{
            "FlatBoxMissesAbove", ColliderDef::box({2.0f, 0.1f}), 0.0f, {0.0f, 1.5f}, false},
        PlacementCase{"TurnedBoxReachesAbove",
                      ColliderDef::box({2.0f, 0.1f}),
                      kQuarterTurn,
                      {0.0f, 1.5f},
                      true},
        PlacementCase{"OffsetTurnsWithBody",
                      ColliderDef::box({0.5f, 0.5f}, {0.0f, 2.0f}),
                      kQuarterTurn,
                      {-2.0f, 0.0f},
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsWorldTest, RejectsCollidersWithoutSize) {
    // Must exist before the calls whose errors it counts.
    LogCapture log;
    BodyId body = world.createBody({});
    for (const ColliderDef& def : {ColliderDef::circle(0.0f), ColliderDef::box({1.0f, 0.0f}),
                                   ColliderDef::box({-1.0f, 1.0f})}) {
        // Zero and negative sizes are refused alike, each with an invalid handle and one logged
        // error.
        EXPECT_FALSE(world.addCollider(body, def).valid());
    }
    EXPECT_EQ(log.count(LogLevel::Error), 3);
}

TEST_F(PhysicsWorldTest, EntriesOutliveTheBodiesTheyName) {
    placeOverlapping();
    world.step(PhysicsWorld::kFixedStep);
    ASSERT_EQ(world.entered().size(), 1u);
    world.destroyBody(fruit);
    world.destroyBody(player);

    // Both bodies are gone, but the entry still carries their keys and tags and stays readable
    // until the next step.
    auto [a, b] = ordered(world.entered()[0]);
    EXPECT_EQ(a.collider, kFruitCollider);
    EXPECT_EQ(a.tag, "Fruit");
    EXPECT_EQ(b.collider, kPlayerCollider);
    EXPECT_EQ(b.tag, "Player");
    EXPECT_EQ(runFor(0.1), 0);
}

TEST_F(PhysicsWorldTest, StaleHandlesAreIgnoredEvenWhenTheirSlotIsReused) {
    placeOverlapping();
    world.step(PhysicsWorld::kFixedStep);
    world.destroyBody(fruit);
    // Made right after the fruit is destroyed, so that it can take over the freed slot; a stale
    // handle that looked only at the slot would now hit this body.
    BodyId reused = world.createBody({.position = {4.0f, 4.0f}});
    ColliderId reusedCollider = world.addCollider(reused, ColliderDef::circle(0.5f));

    // Begins after the set-up, so the four warnings are those of the four changing calls below;
    // asking exists() about a stale handle logs nothing.
    LogCapture log;
    EXPECT_FALSE(world.exists(fruit));
    EXPECT_FALSE(world.exists(fruitCollider));
    world.setPosition(fruit, {0.0f, 0.0f});
    world.setColliderEnabled(fruitCollider, false);
    world.removeCollider(fruitCollider);
    world.destroyBody(fruit);
    EXPECT_EQ(log.count(LogLevel::Warning), 4);

    EXPECT_TRUE(world.exists(reused));
    EXPECT_TRUE(world.colliderEnabled(reusedCollider));
    // The stale setPosition() would have moved it to the origin, into the player's box, and the
    // last check would then see an entry.
    EXPECT_EQ(world.position(reused), (PhysicsVec2{4.0f, 4.0f}));
    EXPECT_EQ(runFor(0.1), 0);
}

TEST_F(PhysicsWorldTest, RemovedColliderStopsReportingAndLeavesTheBody) {
    placeOverlapping();
    ASSERT_EQ(runFor(0.1), 1);
    world.removeCollider(fruitCollider);
    EXPECT_FALSE(world.exists(fruitCollider));
    // Key 33 is above the player's 22, so ordered() now gives the player first. The fruit's body
    // is still in the box, so the new collider must be reported by the next step.
    ColliderId replacement =
        world.addCollider(fruit, keyed(ColliderDef::circle(0.25f), true, 33, "Bomb"));
    world.step(PhysicsWorld::kFixedStep);
    ASSERT_EQ(world.entered().size(), 1u);
    EXPECT_EQ(ordered(world.entered()[0]).first.tag, "Player");
    EXPECT_EQ(ordered(world.entered()[0]).second.tag, "Bomb");

    world.destroyBody(fruit);  // must not touch the removed collider's slot again
    // Destroying a body takes its remaining colliders with it.
    EXPECT_FALSE(world.exists(replacement));
}

}  // namespace
}  // namespace eng
