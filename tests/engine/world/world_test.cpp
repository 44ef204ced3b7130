// Tests of physics and sound in the world: bodies moving objects, trigger reports, audio sources.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"

using namespace eng;

namespace {

constexpr double kFrame = 1.0 / 30.0;

// Sits on both objects, so that each side's reports can be checked. It keeps names and not
// pointers, so the list stays valid after the other object is destroyed.
struct Catcher : Component {
    std::vector<std::string> entered;
    void onTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name()); }
};

struct World : ::testing::Test {
    Engine engine;
    // Declared after the engine it refers to, so it is built after the engine and destroyed before
    // it.
    PhysicsSystem physics{engine};
    Scene* scene = nullptr;

    void SetUp() override {
        engine.registry().add(0, "play", nullptr);
        scene = engine.loadSceneNow(0);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // A kinematic catcher at the bottom and a fruit falling onto it from `height`.
    std::pair<Catcher*, Catcher*> fallOnto(float height) {
        GameObject* player = scene->create("player");
        player->setTag("Player");
        player->transform().localPosition = {0, -8};
        // A kinematic body is not pulled by gravity, so the player stays at y -8 while the fruit
        // comes down.
        player->addComponent<Rigidbody>()->type = BodyType::Kinematic;
        auto* box = player->addComponent<Collider>();
        box->shape = ColliderShape::Box;
        box->size = {1.5f, 1.0f};
        GameObject* fruit = scene->create("fruit");
        // Height 0 puts both centres on the same spot, so the two overlap from the first frame.
        fruit->transform().localPosition = {0, -8 + height};
        fruit->addComponent<Rigidbody>()->gravityScale = 1;
        fruit->addComponent<Collider>()->radius = 0.4f;
        return {player->addComponent<Catcher>(), fruit->addComponent<Catcher>()};
    }
};

TEST_F(World, ABodyMovesItsObjectUnderGravity) {
    GameObject* fruit = scene->create("fruit");
    fruit->addComponent<Rigidbody>()->gravityScale = 0.5f;
    fruit->addComponent<Collider>();
    // Thirty frames of 1/30 s make one second. Updating speed before position at that step would
    // give about -2.53, which the margin of 0.15 still accepts.
    frames(30);
    // Half of 9.81 over one second: 0.5 * 4.905 * 1^2, give or take the integration.
    EXPECT_NEAR(fruit->worldPosition().y, -2.45f, 0.15f);
}

TEST_F(World, AnEntryIsReportedOncePerStartOfOverlapToBothSides) {
    auto [player, fruit] = fallOnto(2.0f);
    // Two seconds of free fall cover almost 20 units, so the fruit has entered the player and left
    // it again. Neither the frames spent overlapping nor the exit may add an entry.
    frames(60);  // falls into the player and on through it
    EXPECT_EQ(player->entered, (std::vector<std::string>{"fruit"}));
    EXPECT_EQ(fruit->entered, (std::vector<std::string>{"player"}));
}

TEST_F(World, SwitchingAColliderOffAndOnWhileOverlappingReportsANewEntry) {
    auto [player, fruit] = fallOnto(0.0f);
    // Without gravity the fruit stays inside the player, so a second entry can come only from the
    // switching.
    fruit->gameObject().getComponent<Rigidbody>()->gravityScale = 0;
    engine.frame(kFrame);
    ASSERT_EQ(player->entered.size(), 1u);
    auto* collider = fruit->gameObject().getComponent<Collider>();
    collider->setEnabled(false);
    // Frames have to run while the collider is off, so that the overlap ends before the next one
    // starts.
    frames(2);
    collider->setEnabled(true);
    frames(2);
    EXPECT_EQ(player->entered.size(), 2u);
}

TEST_F(World, ADeactivatedObjectNeitherFallsNorReports) {
    auto [player, fruit] = fallOnto(2.0f);
    fruit->gameObject().setActive(false);
    frames(60);
    EXPECT_TRUE(player->entered.empty());
    // Still at its starting height, -8 + 2, after two seconds of being inactive.
    EXPECT_FLOAT_EQ(fruit->gameObject().worldPosition().y, -6.0f);
    fruit->gameObject().setActive(true);
    // Switched on again, the fruit falls from where it stood and is reported once, as if newly
    // dropped.
    frames(60);
    EXPECT_EQ(player->entered.size(), 1u);
}

TEST_F(World, ObjectsMovedByCodeCarryTheirBodies) {
    auto [player, fruit] = fallOnto(0.0f);
    fruit->gameObject().getComponent<Rigidbody>()->gravityScale = 0;
    // Moved before the first frame, so the body must take its place from the transform. If it
    // stayed at the old spot, the two would overlap and report.
    fruit->gameObject().transform().localPosition = {3, 0};
    engine.frame(kFrame);
    EXPECT_TRUE(player->entered.empty());
    // Now the kinematic body is the one moved by code. The fruit has no gravity and waits at (3,
    // 0), so the entry shows that the player's body came along.
    player->gameObject().transform().localPosition = {3, 0};  // the player steps into its lane
    engine.frame(kFrame);
    EXPECT_EQ(player->entered.size(), 1u);
}

TEST_F(World, DestroyingAnObjectInItsOwnTriggerReportIsSafe) {
    struct Eater : Component {
        // Destroys the other object while the report about it is still being delivered, and that
        // object's own Catcher is due a report as well.
        void onTriggerEnter(Collider& other) override { other.gameObject().destroy(); }
    };
    auto [player, fruit] = fallOnto(1.0f);
    player->gameObject().addComponent<Eater>();
    // One second is a fall of about 4.9 units, well past the one unit between the two centres.
    frames(30);
    (void)fruit;
    EXPECT_EQ(engine.find("fruit"), nullptr);
}

TEST(Audio, ASourcePlaysUntilItsClipEndsAndABusyPoolRefusesMore) {
    Engine engine;
    // The last argument is the number of voices: with 2, a third source cannot play at the same
    // time.
    AudioSystem audio(engine, false, 2);
    engine.registry().add(0, "play", nullptr);
    Scene* scene = engine.loadSceneNow(0);
    ClipRecipe recipe;
    recipe.name = "blip";
    recipe.notes.push_back({});
    // One note of half a second sets the length of the whole clip.
    recipe.notes.back().duration = 0.5;
    const Clip* clip = audio.addClip(recipe);
    ASSERT_EQ(audio.clip("blip"), clip);

    std::vector<AudioSource*> sources;
    for (int i = 0; i < 3; ++i) {
        sources.push_back(scene->create("speaker")->addComponent<AudioSource>());
        sources.back()->clip = clip;
    }
    EXPECT_TRUE(sources[0]->Play());
    EXPECT_TRUE(sources[1]->Play());
    EXPECT_FALSE(sources[2]->Play());  // every voice is busy
    // 14 frames are 14/30 = 0.47 s, just short of the clip's end. Playback runs on the frame times
    // given to the engine, so the test need not wait in real time.
    for (int i = 0; i < 14; ++i) engine.frame(kFrame);
    EXPECT_TRUE(sources[0]->isPlaying());
    engine.frame(kFrame);  // 15 frames of 1/30 s: the half second is over
    EXPECT_FALSE(sources[0]->isPlaying());
    // A finished clip gives its voice back, so the source refused before can now play.
    EXPECT_TRUE(sources[2]->Play());
}

}  // namespace
