// Tests of scene loading: single, additive and background loads, unloads, objects that survive.
#include <gtest/gtest.h>

#include "recorder.h"

using namespace eng;

namespace {

// Counts the updates its object receives, so a test can compare frames with the number of engine
// frames the object lived through.
struct Counter : Component {
    int frames = 0;
    void update() override { ++frames; }
};

struct Scenes : ::testing::Test {
    Engine engine;
    void SetUp() override {
        // Indexes 0 to 2 get a builder that makes one root object named after the index. The
        // builder runs later, when the scene loads, so it captures i by value.
        for (int i = 0; i < 3; ++i)
            engine.registry().add(i, "scene" + std::to_string(i), [i](Scene& s) {
                s.create("root" + std::to_string(i));
            });
    }
    std::vector<std::string> loaded() {
        std::vector<std::string> out;
        for (Scene* s : engine.loadedScenes()) out.push_back(s->name());
        return out;
    }
};

TEST_F(Scenes, SingleAndAdditiveLoadsTakeEffectAtTheEndOfTheFrame) {
    engine.loadSceneNow(0);
    struct Loader : Component {
        int index = -1;
        LoadMode mode = LoadMode::Single;
        // Set by a lookup made straight after the request, inside the same update. It would turn
        // true if loadScene built the scene at once instead of waiting for the frame to end.
        bool sawNewSceneInSameFrame = false;
        void update() override {
            if (index < 0) return;
            engine().loadScene(index, mode);
            sawNewSceneInSameFrame = engine().find("root" + std::to_string(index)) != nullptr;
            // Back to -1 so that one request is made per index the test sets; otherwise the next
            // frame would load the same scene again.
            index = -1;
        }
    };
    GameObject* keeper = engine.find("root0");
    // The loader sits on root0, which belongs to scene0. Without this the single load at the end
    // would destroy it along with its scene.
    engine.keepAcrossScenes(keeper);
    auto* loader = keeper->addComponent<Loader>();
    engine.frame(kFrame);

    loader->index = 1;
    loader->mode = LoadMode::Additive;
    engine.frame(kFrame);
    EXPECT_FALSE(loader->sawNewSceneInSameFrame);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"scene0", "scene1"}));
    EXPECT_NE(engine.find("root1"), nullptr);

    loader->index = 2;
    engine.frame(kFrame);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"scene0", "scene1", "scene2"}));
    EXPECT_EQ(engine.activeSceneIndex(), 0);  // additive loads leave the active scene

    loader->index = 0;
    loader->mode = LoadMode::Single;
    engine.frame(kFrame);
    // The single load replaces all three scenes, including the old copy of scene0, so the name is
    // listed once.
    EXPECT_EQ(loaded(), (std::vector<std::string>{"scene0"}));
    EXPECT_EQ(engine.activeSceneIndex(), 0);
    EXPECT_EQ(engine.find("root1"), nullptr);
}

TEST_F(Scenes, BackgroundLoadCompletesOnALaterFrame) {
    struct BackgroundLoader : Component {
        Async done;
        void update() override {
            // The handle is empty until the first update fills it, which limits the component to
            // one request.
            if (!done) done = engine().loadSceneAsync(1);
        }
    };
    engine.loadSceneNow(0);
    GameObject* keeper = engine.create("keeper");
    engine.keepAcrossScenes(keeper);
    auto* loader = keeper->addComponent<BackgroundLoader>();
    engine.frame(kFrame);  // asks for the load
    ASSERT_TRUE(loader->done);
    // The outer done is the component's handle, the inner one the flag of the load. The request
    // was made during this frame, so the load is still pending and scene 0 stays active.
    EXPECT_FALSE(loader->done->done);
    EXPECT_EQ(engine.activeSceneIndex(), 0);
    engine.frame(kFrame);
    EXPECT_TRUE(loader->done->done);
    EXPECT_EQ(engine.activeSceneIndex(), 1);
}

TEST_F(Scenes, UnloadRemovesAnAddedScene) {
    engine.loadSceneNow(0);
    engine.loadSceneNow(1, LoadMode::Additive);
    EXPECT_TRUE(engine.unloadScene("scene1"));
    EXPECT_NE(engine.find("root1"), nullptr);  // still there until the frame ends
    engine.frame(kFrame);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"scene0"}));
    EXPECT_FALSE(engine.unloadScene("scene1"));
}

TEST_F(Scenes, UnknownScenesAreRefusedWithALogLine) {
    LogCapture log;
    EXPECT_FALSE(engine.loadScene(42));
    EXPECT_FALSE(engine.loadScene("nowhere"));
    Async bg = engine.loadSceneAsync(42);
    // A refused background load comes back already finished with ok false, so code waiting on done
    // does not wait forever.
    EXPECT_TRUE(bg->done);
    EXPECT_FALSE(bg->ok);
    // One error for each of the three refused requests: by index, by name and in the background.
    EXPECT_EQ(log.count(LogLevel::Error), 3);
}

TEST_F(Scenes, AnObjectThatLeavesForThePersistentSceneInItsCreationStepSkipsNoOther) {
    struct Keeper : Component {
        void awake() override { engine().keepAcrossScenes(&gameObject()); }
    };
    engine.registry().add(7, "mixed", [](Scene& s) {
        s.create("managers")->addComponent<Keeper>();
        // Created right after the object that leaves, so this is the one a disturbed walk over the
        // scene's objects would miss. A count of 1 shows it was updated in its first frame.
        s.create("world")->addComponent<Counter>();
    });
    engine.loadSceneNow(7);
    engine.frame(kFrame);
    EXPECT_EQ(engine.find("world")->getComponent<Counter>()->frames, 1);
}

TEST_F(Scenes, SurvivingObjectsKeepTheirStateAcrossSingleLoads) {
    engine.loadSceneNow(0);
    GameObject* keeper = engine.create("managers");
    auto* counter = keeper->addComponent<Counter>();
    GameObject* child = engine.create("child", keeper);
    engine.keepAcrossScenes(child);  // the whole root survives
    for (int i = 0; i < 5; ++i) engine.frame(kFrame);
    engine.loadScene(1);
    engine.frame(kFrame);
    engine.loadScene(2);
    engine.frame(kFrame);
    // Compares pointers, so an object of the same name built afresh would not pass.
    ASSERT_EQ(engine.find("managers"), keeper);
    // Five frames, then one for each of the two loads: 5 + 1 + 1 = 7. The frames in which a load
    // takes effect still update the kept object.
    EXPECT_EQ(counter->frames, 7);
    EXPECT_EQ(engine.find("managers/child"), child);
    EXPECT_EQ(engine.activeSceneIndex(), 2);
}

}  // namespace
