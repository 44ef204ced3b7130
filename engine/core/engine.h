// The world and its frame loop: scenes, objects, time, routines, and the systems of a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/async.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace eng {

class Storage;
class SettingsStore;
class SystemInfo;

enum class LoadMode { Single, Additive };

// A facility of the engine that takes part in every frame (physics, animation, input, audio,
// drawing). Systems are called in the order they were added.
class System {
public:
    virtual ~System() = default;
    virtual void beginFrame() {}
    virtual void physicsStep(double /*dt*/) {}
    virtual void lateUpdate() {}
    virtual void objectDestroyed(GameObject& /*object*/) {}
    virtual void activeChanged(GameObject& /*object*/) {}
};

// The platform facts the game reads; the program fills them in, tests give doubles.
struct Platform {
    Storage* storage = nullptr;
    SettingsStore* settings = nullptr;
    SystemInfo* system = nullptr;
};

// The world: loaded scenes and their objects, time, routines and the frame loop.
//
// One frame, in order: start-up of new components, physics steps (fixed 0.02 s of game time,
// each followed by trigger reports), per-frame steps, systems' late update, routines, then the
// end of the frame: deferred destroys and scene changes.
class Engine {
public:
    explicit Engine(uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one frame in which `realDelta` seconds of real time pass.
    void frame(double realDelta);

    Time& time() { return time_; }
    // Sets the clock as it stood at some instant of another run (routines see it at once).
    void restoreTime(const Time::State& state) {
        time_.restore(state);
        syncClock();
    }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    RoutineScheduler& routines() { return routines_; }
    Platform& platform() { return platform_; }
    void addSystem(System* system) { systems_.push_back(system); }
    void removeSystem(System* system) { std::erase(systems_, system); }
    // The first added system of this class, or null.
    template <class T>
    T* system() const {
        for (System* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // Scenes
    SceneRegistry& registry() { return registry_; }
    // Single and additive loads take effect at the end of the current frame.
    bool loadScene(int buildIndex, LoadMode mode = LoadMode::Single);
    bool loadScene(std::string_view name, LoadMode mode = LoadMode::Single);
    // Completes at the end of a later frame; the result is done then.
    Async loadSceneAsync(int buildIndex, LoadMode mode = LoadMode::Single);
    Async loadSceneAsync(std::string_view name, LoadMode mode = LoadMode::Single);
    // Removes a loaded scene at the end of the frame.
    bool unloadScene(int buildIndex);
    bool unloadScene(std::string_view name);
    // Loads a scene now, outside any frame: for the program's first screen and for tests.
    Scene* loadSceneNow(int buildIndex, LoadMode mode = LoadMode::Single);
    Scene* activeScene() const { return active_; }
    int activeSceneIndex() const;
    std::vector<Scene*> loadedScenes() const;
    // The loaded scenes in load order, without building a list (for every frame).
    size_t sceneCount() const { return scenes_.size(); }
    Scene& scene(size_t index) const { return *scenes_[index]; }
    Scene& persistentScene() { return *persistent_; }
    // Moves the object's root into the scene that survives every scene change.
    void keepAcrossScenes(GameObject* object);

    // Objects
    GameObject* create(std::string name, GameObject* parent = nullptr);
    // Builds objects with `build` and only then runs their creation steps, so that the
    // builder can wire references first. Returns the builder's result.
    template <class F>
    auto instantiate(F&& build) {
        ++building_;
        auto result = build();
        --building_;
        awakeTree(result);
        return result;
    }
    // By name anywhere, or by slash path, in the loaded scenes; inactive objects included.
    GameObject* find(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;  // active objects only
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    void setParent(GameObject* object, GameObject* parent);

    // Trigger reports from the physics system reach both sides through here.
    void reportTrigger(GameObject& self, Collider& other);

    size_t objectCount() const;
    size_t componentCount() const { return components_.size(); }

private:
    friend class GameObject;
    friend class Component;
    friend class Scene;

    struct SceneOp {
        const SceneRegistry::Entry* entry = nullptr;
        Scene* unload = nullptr;
        LoadMode mode = LoadMode::Single;
        int64_t readyFrame = 0;
        Async done;
    };

    // Called by objects and components.
    void componentAttached(Component* c);
    void objectActivated(GameObject* object);
    void objectDeactivated(GameObject* object);
    void requestDestroy(GameObject* object);
    bool buildingNow() const { return building_ > 0; }

    void awakeTree(GameObject* object);
    void awakeComponent(Component* c);
    void runStarts();
    void runFixedSteps();
    void runUpdates();
    void endFrame();
    void flushDestroys();
    void applySceneOps();
    Scene* buildScene(const SceneRegistry::Entry& entry, LoadMode mode);
    void unloadNow(Scene* scene);
    void destroyTree(GameObject* object);
    bool queueLoad(const SceneRegistry::Entry* entry, LoadMode mode, int64_t delay, Async done);
    Scene* loadedByIndex(int buildIndex) const;
    Scene* loadedByName(std::string_view name) const;
    // Depth first over the loaded scenes, then the persistent one, until `visit` says stop.
    // A template, so that looking things up never allocates.
    template <class F>
    void forEachObject(F&& visit) const {
        for (const auto& s : scenes_)
            for (auto& r : s->roots_)
                if (walk(r.get(), visit)) return;
        for (auto& r : persistent_->roots_)
            if (walk(r.get(), visit)) return;
    }
    template <class F>
    static bool walk(GameObject* o, F& visit) {
        if (o->destroyed_) return false;
        if (visit(o)) return true;
        for (auto& ch : o->children_)
            if (walk(ch.get(), visit)) return true;
        return false;
    }
    void syncClock();
    static void moveToScene(GameObject* object, Scene* scene);

    Time time_;
    Random random_;
    RoutineScheduler::Clock clock_;
    RoutineScheduler routines_;
    Platform platform_;
    SceneRegistry registry_;
    std::vector<System*> systems_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // loaded, in load order
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    std::vector<Component*> components_;  // awoken, in creation order
    std::vector<Component*> startQueue_;
    std::vector<GameObject*> pendingDestroy_;
    std::vector<SceneOp> sceneOps_;
    int building_ = 0;
    bool componentsDirty_ = false;
};

}  // namespace eng
