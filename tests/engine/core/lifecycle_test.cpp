// Tests of objects' lives: order of steps, creation, deferred destroys, finding, single instances.
#include <gtest/gtest.h>

#include "engine/core/instance.h"
#include "engine/core/ref.h"
#include "recorder.h"

using namespace eng;

namespace {

// Runs small scenes frame by frame and checks which steps each object receives and when. Most
// tests register a scene under an index, load it at once, advance the engine by whole frames and
// then read the journal that the Recorder components share. The later tests leave the journal
// aside and look at searches, world transforms and single instances. Those last ones share a
// static reference that outlives each engine, so they clear it before anything else.
struct Lifecycle : ::testing::Test {
    std::vector<std::string> journal;  // outlives the engine, whose teardown still writes to it
    Engine engine;

    Recorder* add(GameObject* o, const std::string& label) {
        return o->addComponent<Recorder>(&journal, label);
    }
    void registerScene(int index, const std::string& name, std::vector<std::string> labels) {
        // The labels are captured by value because the builder runs later, when the scene is
        // loaded and the argument is gone.
        engine.registry().add(index, name, [this, labels](Scene& s) {
            for (const auto& l : labels) add(s.create(l), l);
        });
    }
};

TEST_F(Lifecycle, StepsWithinAFrameRunInOrder) {
    registerScene(0, "one", {"a"});
    engine.loadSceneNow(0);
    engine.frame(kFrame);
    // 1/30 s of game time holds one 0.02-s physics step; start-up comes before it.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.awake", "a.start", "a.fixed", "a.update"}));
    journal.clear();
    engine.frame(kFrame);  // 0.0133 carried over + 0.0333 = two steps
    // After these two steps about 0.0067 s is left over. There is no second awake or start.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.fixed", "a.fixed", "a.update"}));
}

TEST_F(Lifecycle, EveryObjectOfAFreshSceneIsCreatedBeforeAnyStarts) {
    registerScene(0, "one", {"a", "b", "c"});
    engine.loadSceneNow(0);
    engine.frame(kFrame);
    const auto firstStart = std::find(journal.begin(), journal.end(), "a.start");
    ASSERT_NE(firstStart, journal.end());
    // Cuts the journal at the first start; all three awakes must lie in the part before it.
    EXPECT_EQ(only({journal.begin(), firstStart}, ".awake").size(), 3u);
}

TEST_F(Lifecycle, AnObjectDestroyedInItsCreationStepNeverStarts) {
    engine.registry().add(0, "one", [this](Scene& s) {
        // The flag is set after the component is added, which works because awake waits until the
        // scene's builder is done.
        add(s.create("doomed"), "doomed")->destroyInAwake = true;
        add(s.create("other"), "other");
    });
    engine.loadSceneNow(0);
    Ref<GameObject> doomed = engine.find("doomed");
    EXPECT_FALSE(doomed);  // reads as empty at once
    engine.frame(kFrame);
    engine.frame(kFrame);
    EXPECT_EQ(only(journal, ".start"), (std::vector<std::string>{"other.start"}));
    // Two frames give two updates, both of the other object; the doomed one adds none.
    EXPECT_EQ(only(journal, ".update").size(), 2u);
    EXPECT_EQ(engine.find("doomed"), nullptr);
}

TEST_F(Lifecycle, ChildrenMadeUnderADoomedObjectGoWithIt) {
    engine.registry().add(0, "one", nullptr);
    Scene* scene = engine.loadSceneNow(0);
    GameObject* parent = scene->create("parent");
    // The parent is doomed before the child exists, so the child has to take over that state when
    // it is created.
    parent->destroy();
    GameObject* child = scene->create("child", parent);
    add(child, "child");
    EXPECT_TRUE(child->destroyed());
    engine.frame(kFrame);
    // The journal holds no destroy entry either: a component that was never awake is not told of
    // its end.
    EXPECT_TRUE(journal.empty());  // never created, never started
    EXPECT_EQ(engine.find("child"), nullptr);
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    // Destroys another object in the middle of a frame and reads its name straight after, which
    // shows that the object outlasts the call. The pointer is then cleared, because it dangles
    // once the frame is over.
    struct Killer : Component {
        GameObject* victim = nullptr;
        bool victimAliveAfterDestroy = false;
        void update() override {
            if (!victim) return;
            victim->destroy();
            victimAliveAfterDestroy = victim->name() == "victim";  // memory still valid
            victim = nullptr;
        }
    };
    engine.registry().add(1, "one", nullptr);
    Scene* scene = engine.loadSceneNow(1);
    GameObject* victim = scene->create("victim");
    add(victim, "victim");
    GameObject* child = scene->create("child", victim);
    Ref<GameObject> childRef = child;
    auto* killer = scene->create("killer")->addComponent<Killer>();
    // This frame lets the victim awake and start before the killer is given its target.
    engine.frame(kFrame);
    killer->victim = victim;
    engine.frame(kFrame);
    EXPECT_TRUE(killer->victimAliveAfterDestroy);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(engine.find("victim"), nullptr);
    // Exactly one entry, as the child that went along carries no recorder.
    EXPECT_EQ(only(journal, ".destroy"), (std::vector<std::string>{"victim.destroy"}));
}

TEST_F(Lifecycle, InactiveObjectsAndDisabledComponentsGetNoSteps) {
    engine.registry().add(0, "one", nullptr);
    Scene* scene = engine.loadSceneNow(0);
    GameObject* parent = scene->create("parent");
    GameObject* child = scene->create("child", parent);
    add(child, "child");
    Recorder* off = add(scene->create("off"), "off");
    engine.frame(kFrame);
    parent->setActive(false);
    off->setEnabled(false);
    // Cleared after both switches, so that only steps of the next frame can show up.
    journal.clear();
    engine.frame(kFrame);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    // Switching off the parent leaves the child's own flag alone. That is why the child comes back
    // by itself when the parent does.
    EXPECT_TRUE(child->activeSelf());
    parent->setActive(true);
    engine.frame(kFrame);
    // The other object is missing because its component is still disabled.
    EXPECT_EQ(only(journal, ".update"), (std::vector<std::string>{"child.update"}));
}

TEST_F(Lifecycle, AComponentOfAnInactiveObjectIsCreatedWhenItFirstBecomesActive) {
    engine.registry().add(0, "one", [this](Scene& s) {
        GameObject* o = s.create("late");
        // Must come before the component is added, so that the component begins its life on an
        // inactive object.
        o->setActive(false);
        add(o, "late");
    });
    engine.loadSceneNow(0);
    engine.frame(kFrame);
    EXPECT_TRUE(journal.empty());
    engine.find("late")->setActive(true);
    // Awake runs inside setActive, with no frame in between, while start waits for the next frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"late.awake"}));
    engine.frame(kFrame);
    EXPECT_EQ(journal[1], "late.start");
}

TEST_F(Lifecycle, AFrameStepKnowsWhetherGameTimeRuns) {
    // A spin of a fixed angle in every frame in which game time runs, none while paused.
    struct Spinner : Component {
        float rotationSpeed = 5;
        void update() override {
            if (engine().time().deltaTime() > 0) transform().localRotation += rotationSpeed;
        }
    };
    engine.registry().add(0, "one", nullptr);
    auto* spinner = engine.loadSceneNow(0)->create("fruit")->addComponent<Spinner>();
    for (int i = 0; i < 3; ++i) engine.frame(kFrame);
    engine.time().setTimeScale(0);
    for (int i = 0; i < 3; ++i) engine.frame(kFrame);
    engine.time().setTimeScale(0.5);
    engine.frame(kFrame);
    // Three running frames, three paused ones and one at half speed: 4 * 5 = 20. The slowed frame
    // counts in full because the angle is not scaled by its length.
    EXPECT_FLOAT_EQ(spinner->transform().localRotation, 20);
    // The scaled length of the last frame can still be read after that frame has ended.
    EXPECT_DOUBLE_EQ(engine.time().deltaTime(), kFrame * 0.5);
}

TEST_F(Lifecycle, FindsByNamePathAndTag) {
    engine.registry().add(0, "one", [](Scene& s) {
        GameObject* canvas = s.create("Canvas");
        GameObject* panel = s.create("panel", canvas);
        s.create("retryBtn", panel)->setTag("Button");
        GameObject* hidden = s.create("quitBtn", panel);
        hidden->setTag("Button");
        hidden->setActive(false);
    });
    engine.loadSceneNow(0);
    ASSERT_NE(engine.find("retryBtn"), nullptr);
    EXPECT_EQ(engine.find("retryBtn")->path(), "Canvas/panel/retryBtn");
    EXPECT_EQ(engine.find("Canvas/panel/quitBtn")->name(), "quitBtn");  // inactive too
    // A path need not begin at the root; here it starts at the panel, below the canvas.
    EXPECT_EQ(engine.find("panel/retryBtn")->name(), "retryBtn");
    EXPECT_EQ(engine.find("Canvas/nothing"), nullptr);
    EXPECT_EQ(engine.findAllWithTag("Button").size(), 1u);  // only active ones
    EXPECT_EQ(engine.findWithTag("Button")->name(), "retryBtn");
    // Children are numbered from 0 in the order they were made, and inactive ones count.
    EXPECT_EQ(engine.find("panel")->child(1)->name(), "quitBtn");
}

TEST_F(Lifecycle, WorldTransformsComposeWithParents) {
    engine.registry().add(0, "one", nullptr);
    Scene* scene = engine.loadSceneNow(0);
    GameObject* parent = scene->create("parent");
    parent->transform().localPosition = {1, 2};
    parent->transform().localRotation = 90;
    parent->transform().localScale = {2, 2};
    GameObject* child = scene->create("child", parent);
    child->transform().localPosition = {1, 0};
    EXPECT_NEAR(child->worldPosition().x, 1, 1e-5);
    // The child's (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2) and moved by (1, 2),
    // which gives (1, 4).
    EXPECT_NEAR(child->worldPosition().y, 4, 1e-5);
    // The same steps backwards: (3, 2) less the parent's (1, 2) is (2, 0), turned back it is (0,
    // -2), and halved it is (0, -1).
    child->setWorldPosition({3, 2});
    EXPECT_NEAR(child->transform().localPosition.x, 0, 1e-5);
    EXPECT_NEAR(child->transform().localPosition.y, -1, 1e-5);
}

// ---- single instances -------------------------------------------------------------------------

struct Manager : Component {
    // Shared by all tests and engines in this program, so it may still name a manager of an
    // earlier one.
    static inline Ref<Manager> instance;
    // The first manager to awake takes the place; a later one finds it taken by a live object and
    // is destroyed.
    void awake() override { claimInstance(instance, this); }
};

TEST_F(Lifecycle, ASecondCopyOfASingleInstanceDestroysItself) {
    Manager::instance = {};
    engine.registry().add(0, "one", [](Scene& s) {
        s.create("first")->addComponent<Manager>();
        s.create("second")->addComponent<Manager>();
    });
    engine.loadSceneNow(0);
    // Needed to finish the second manager's destruction before the search below.
    engine.frame(kFrame);
    ASSERT_TRUE(Manager::instance);
    EXPECT_EQ(Manager::instance->gameObject().name(), "first");
    EXPECT_EQ(engine.find("second"), nullptr);
}

TEST_F(Lifecycle, AnInstanceFromAnUnloadedSceneIsNotLive) {
    Manager::instance = {};
    engine.registry().add(0, "a", [](Scene& s) { s.create("m")->addComponent<Manager>(); });
    engine.registry().add(1, "b", [](Scene& s) { s.create("m")->addComponent<Manager>(); });
    engine.loadSceneNow(0);
    // A copy that keeps naming the first manager after the new scene's manager has claimed the
    // static.
    Ref<Manager> old = Manager::instance;
    engine.loadScene(1);
    engine.frame(kFrame);
    EXPECT_FALSE(old);
    ASSERT_TRUE(Manager::instance);
    // Both managers sit on an object called m, so only the scene's name tells them apart.
    EXPECT_EQ(Manager::instance->gameObject().scene()->name(), "b");
}

TEST_F(Lifecycle, AnInstanceOfAnEarlierEngineIsNotLive) {
    Manager::instance = {};
    {
        Engine other;
        other.registry().add(0, "a", [](Scene& s) { s.create("m")->addComponent<Manager>(); });
        other.loadSceneNow(0);
        EXPECT_TRUE(Manager::instance);
    }
    // The block's end destroyed the engine with its scene, and the static reference must then read
    // as empty rather than dangle.
    EXPECT_FALSE(Manager::instance);
}

}  // namespace
