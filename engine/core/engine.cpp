// The frame loop: start-ups, physics steps, updates, routines, deferred destroys and loads.
#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/log.h"

namespace eng {

namespace {
// Absorbs rounding in the summed frame times: ten additions of 0.1 give slightly less than 1, and
// without the margin a step due now would slip to the next frame.
constexpr double kTimeEpsilon = 1e-9;
constexpr int kMaxPhysicsStepsPerFrame = 8;  // a long stall must not spiral into more stalls
}  // namespace

Engine::Engine(uint64_t seed)
    : random_(seed),
      routines_(&clock_),
      persistent_(std::make_unique<Scene>(this, -1, "persistent")) {
    // The persistent scene never passes through buildScene, so it is marked loaded here; otherwise
    // awakeTree and componentAttached would refuse its objects.
    persistent_->loaded_ = true;
}

Engine::~Engine() {
    while (!scenes_.empty()) unloadNow(scenes_.back().get());
    // Every root is marked destroyed before the first callback runs, and the objects are freed
    // only after the last one, so callbacks can still reach each other's objects.
    std::vector<GameObject*> roots;
    for (auto& r : persistent_->roots_) roots.push_back(r.get());
    for (GameObject* r : roots) r->markDestroyed();
    for (GameObject* r : roots) destroyTree(r);
    persistent_->roots_.clear();
}

void Engine::syncClock() {
    clock_.gameTime = time_.gameTime_;
    clock_.realTime = time_.realTime_;
    clock_.frame = time_.frame_;
}

void Engine::frame(double realDelta) {
    if (realDelta < 0) realDelta = 0;
    ++time_.frame_;
    time_.realDelta_ = realDelta;
    time_.realTime_ += realDelta;
    // Scale affects game time only: a real delta of 0.02 at scale 0.5 moves game time by 0.01 and
    // real time by 0.02. At scale 0 no physics step becomes due, yet updates and routines still
    // run.
    time_.gameDelta_ = realDelta * time_.scale_;
    time_.gameTime_ += time_.gameDelta_;
    syncClock();

    for (System* s : systems_) s->beginFrame();
    runStarts();
    runFixedSteps();
    // Components awoken during the physics steps are started here, because runUpdates skips
    // whatever has not started.
    runStarts();
    runUpdates();
    for (System* s : systems_) s->lateUpdate();
    routines_.resume();
    // Freeing objects and swapping scenes come last, so objects destroyed through requestDestroy
    // stay in memory for the updates, systems and routines of this frame.
    endFrame();
}

void Engine::runStarts() {
    // Walks by index because start() may awaken components that append to this queue; they are
    // then started in the same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        if (c->object_->destroyed_) {
            startQueue_[i] = nullptr;
            continue;
        }
        // The entry stays queued, so a disabled or inactive component is looked at again on each
        // later pass.
        if (!c->isActiveAndEnabled()) continue;  // starts once it is switched on
        startQueue_[i] = nullptr;
        c->startQueued_ = false;
        c->started_ = true;
        c->start();
    }
    // Handled entries were only nulled during the loop, which kept the indices steady; they are
    // removed together here.
    startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), nullptr),
                      startQueue_.end());
}

void Engine::runFixedSteps() {
    time_.accumulator_ += time_.gameDelta_;
    int steps = 0;
    while (time_.accumulator_ + kTimeEpsilon >= Time::kFixedStep) {
        time_.accumulator_ -= Time::kFixedStep;
        time_.fixedTime_ += Time::kFixedStep;
        // Eight steps at most run in a frame. When a ninth is due the backlog is dropped, so after
        // a long stall the simulation lags behind game time instead of catching up.
        if (++steps > kMaxPhysicsStepsPerFrame) {
            time_.accumulator_ = 0;
            break;
        }
        // The first step is covered by the runStarts call in frame(); later steps need their own
        // for components awoken by the step before.
        if (steps > 1) runStarts();
        // The count is taken before the loop, so a component awoken during this pass waits for the
        // next step.
        const size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && c->started_ && c->isActiveAndEnabled()) c->fixedUpdate();
        }
        for (System* s : systems_) s->physicsStep(Time::kFixedStep);
    }
}

void Engine::runUpdates() {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // State is checked just before each call, so a component switched off or destroyed by an
        // earlier update in this frame is skipped.
        if (c && c->started_ && c->isActiveAndEnabled()) c->update();
    }
}

void Engine::endFrame() {
    // Destroys go before scene changes. An object destroyed in the awake step of a scene built
    // below therefore stays pending until the end of the next frame.
    flushDestroys();
    applySceneOps();
}

void Engine::reportTrigger(GameObject& self, Collider& other) {
    if (self.destroyed_ || !self.activeInHierarchy_) return;
    for (size_t i = 0; i < self.components_.size(); ++i) {
        Component* c = self.components_[i].get();
        // Being awoken is enough here, so onTriggerEnter can arrive before start(). If a handler
        // destroys or deactivates the object, the remaining components are not told.
        if (c->awoken_ && c->isActiveAndEnabled()) c->onTriggerEnter(other);
    }
}

// ---- components and activation -------------------------------------------------------------

void Engine::componentAttached(Component* c) {
    GameObject* o = c->object_;
    // During a scene build nothing awakens on attachment; buildScene does it for the whole scene
    // afterwards through awakeTree.
    if (o->activeInHierarchy_ && o->scene_->loaded_ && !o->destroyed_ && !buildingNow())
        awakeComponent(c);
}

void Engine::awakeComponent(Component* c) {
    if (c->awoken_) return;
    // Set before awake() runs, so that a nested activation from inside it cannot awaken the
    // component twice.
    c->awoken_ = true;
    components_.push_back(c);
    c->awake();
    if (c->object_->destroyed_) return;  // destroyed in its creation step: it never starts
    // Checked after awake(), which may have disabled the component or deactivated its object. It
    // is queued for start-up either way and waits there until switched on.
    if (c->enabled_ && c->object_->activeInHierarchy_) c->onEnable();
    c->startQueued_ = true;
    startQueue_.push_back(c);
}

void Engine::awakeTree(GameObject* object) {
    if (!object || !object->activeInHierarchy_ || object->destroyed_ || !object->scene_->loaded_)
        return;
    // Components of the parent awaken before those of its children. Indices are used since awake()
    // may add components or children.
    for (size_t i = 0; i < object->components_.size(); ++i)
        awakeComponent(object->components_[i].get());
    for (size_t i = 0; i < object->children_.size(); ++i) awakeTree(object->children_[i].get());
}

void Engine::objectActivated(GameObject* object) {
    if (object->destroyed_ || !object->scene_->loaded_ || buildingNow()) return;
    for (size_t i = 0; i < object->components_.size(); ++i) {
        Component* c = object->components_[i].get();
        // The first activation goes through awakeComponent, which calls onEnable itself; later
        // ones only need onEnable.
        if (!c->awoken_)
            awakeComponent(c);
        else if (c->enabled_)
            c->onEnable();
    }
    for (System* s : systems_) s->activeChanged(*object);
}

void Engine::objectDeactivated(GameObject* object) {
    for (size_t i = 0; i < object->components_.size(); ++i) {
        Component* c = object->components_[i].get();
        // Routines end for good, even those of disabled components; activating the object again
        // does not bring them back.
        routines_.stopAllOf(c);
        if (c->awoken_ && c->enabled_) c->onDisable();
    }
    for (System* s : systems_) s->activeChanged(*object);
}

// ---- destroying -----------------------------------------------------------------------------

void Engine::requestDestroy(GameObject* object) {
    // A second request is ignored, so an object is queued only once. Marking takes effect at once,
    // while the memory stays until flushDestroys.
    if (object->destroyed_) return;
    object->markDestroyed();
    pendingDestroy_.push_back(object);
}

void Engine::destroyTree(GameObject* object) {
    for (auto& c : object->components_) {
        // A component that never awoke gets neither callback. An awoken one always gets onDestroy,
        // but onDisable only if it was on until now.
        if (!c->awoken_) continue;
        if (c->enabled_ && object->activeInHierarchy_) c->onDisable();
        c->onDestroy();
    }
    for (System* s : systems_) s->objectDestroyed(*object);
    // Nothing is freed here; the caller releases the root afterwards, and the children go with it.
    for (size_t i = 0; i < object->children_.size(); ++i) destroyTree(object->children_[i].get());
}

void Engine::flushDestroys() {
    if (pendingDestroy_.empty()) return;
    // Callbacks may destroy more objects; keep going until nothing new is asked for.
    std::vector<GameObject*> doomed;
    while (!pendingDestroy_.empty()) {
        std::vector<GameObject*> batch;
        // Swapping empties the queue, so requests made by the callbacks below gather for the next
        // round instead of changing the list being walked.
        batch.swap(pendingDestroy_);
        for (GameObject* o : batch) {
            bool underDoomed = false;
            // If a child and then its parent are destroyed in one frame, both are queued. The
            // child is skipped, because destroyTree on the parent already reaches it and a second
            // visit would repeat its callbacks.
            for (GameObject* p = o->parent_; p; p = p->parent_) underDoomed |= p->destroyed_;
            if (underDoomed) continue;  // freed with its ancestor
            destroyTree(o);
            doomed.push_back(o);
        }
    }
    // The test reads the owning object, so both lists must be purged before the objects are freed
    // below.
    auto gone = [](Component* c) { return !c || c->object_->destroyed_; };
    components_.erase(std::remove_if(components_.begin(), components_.end(), gone),
                      components_.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), gone),
                      startQueue_.end());
    for (GameObject* o : doomed) {
        // Erasing the owning pointer frees the object and its whole subtree.
        auto& list = o->parent_ ? o->parent_->children_ : o->scene_->roots_;
        list.erase(std::find_if(list.begin(), list.end(),
                                [&](const auto& p) { return p.get() == o; }));
    }
}

// ---- scenes ---------------------------------------------------------------------------------

bool Engine::queueLoad(const SceneRegistry::Entry* entry, LoadMode mode, int64_t delay,
                       Async done) {
    if (!entry) {
        Log::error("scene load: no such scene");
        if (done) done->finish(false, "no such scene");
        return false;
    }
    // Asked for in frame 10, a plain load (delay 0) is applied at the end of frame 10 and an async
    // one (delay 1) at the end of frame 11.
    sceneOps_.push_back({entry, nullptr, mode, time_.frame_ + delay, std::move(done)});
    return true;
}

bool Engine::loadScene(int buildIndex, LoadMode mode) {
    return queueLoad(registry_.byIndex(buildIndex), mode, 0, nullptr);
}

bool Engine::loadScene(std::string_view name, LoadMode mode) {
    return queueLoad(registry_.byName(name), mode, 0, nullptr);
}

Async Engine::loadSceneAsync(int buildIndex, LoadMode mode) {
    Async done = makeAsync();
    queueLoad(registry_.byIndex(buildIndex), mode, 1, done);
    return done;
}

Async Engine::loadSceneAsync(std::string_view name, LoadMode mode) {
    Async done = makeAsync();
    queueLoad(registry_.byName(name), mode, 1, done);
    return done;
}

Scene* Engine::loadedByIndex(int buildIndex) const {
    // If a scene is loaded more than once, the earliest loaded copy is found, and so it is the one
    // unloadScene removes.
    for (const auto& s : scenes_)
        if (s->buildIndex_ == buildIndex) return s.get();
    return nullptr;
}

Scene* Engine::loadedByName(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

bool Engine::unloadScene(int buildIndex) {
    Scene* s = loadedByIndex(buildIndex);
    if (!s) return false;
    sceneOps_.push_back({nullptr, s, LoadMode::Additive, time_.frame_, nullptr});
    return true;
}

bool Engine::unloadScene(std::string_view name) {
    Scene* s = loadedByName(name);
    if (!s) return false;
    sceneOps_.push_back({nullptr, s, LoadMode::Additive, time_.frame_, nullptr});
    return true;
}

void Engine::applySceneOps() {
    // Loads asked for while a scene is being built take effect at the end of the next frame.
    const size_t n = sceneOps_.size();
    std::vector<SceneOp> due, later;
    // Splitting keeps the order of the requests, so due operations run in the order they were
    // asked for.
    for (size_t i = 0; i < n; ++i)
        (sceneOps_[i].readyFrame <= time_.frame_ ? due : later).push_back(std::move(sceneOps_[i]));
    sceneOps_.erase(sceneOps_.begin(), sceneOps_.begin() + long(n));
    later.insert(later.end(), std::make_move_iterator(sceneOps_.begin()),
                 std::make_move_iterator(sceneOps_.end()));
    sceneOps_ = std::move(later);
    for (SceneOp& op : due) {
        if (op.unload) {
            // An earlier operation in this batch, such as a Single load, may already have freed
            // the scene, so the pointer is only compared and not followed until it is found in the
            // list.
            const bool stillLoaded = std::any_of(scenes_.begin(), scenes_.end(),
                                                 [&](const auto& s) { return s.get() == op.unload; });
            if (stillLoaded) unloadNow(op.unload);
        } else {
            buildScene(*op.entry, op.mode);
        }
        // Finished only after the scene is built and awoken. Routines resume before endFrame, so
        // one waiting on this sees it in the next frame at the earliest.
        if (op.done) op.done->finish();
    }
}

Scene* Engine::loadSceneNow(int buildIndex, LoadMode mode) {
    const auto* entry = registry_.byIndex(buildIndex);
    if (!entry) {
        Log::error("scene load: no scene with build index " + std::to_string(buildIndex));
        return nullptr;
    }
    // This bypasses the queue: in Single mode the old scenes' objects are freed inside this call,
    // so none of their code may be running at that point.
    return buildScene(*entry, mode);
}

Scene* Engine::buildScene(const SceneRegistry::Entry& entry, LoadMode mode) {
    if (mode == LoadMode::Single)
        while (!scenes_.empty()) unloadNow(scenes_.back().get());
    scenes_.push_back(std::make_unique<Scene>(this, entry.buildIndex, entry.name));
    Scene* scene = scenes_.back().get();
    // Made active before the build, so parentless objects made through Engine::create land in the
    // new scene. An additive load leaves an existing active scene in place.
    if (mode == LoadMode::Single || !active_) active_ = scene;
    ++building_;
    if (entry.build) entry.build(*scene);
    --building_;
    // Must come before awakeTree, which ignores objects of scenes that are not loaded.
    scene->loaded_ = true;
    // Every object of the scene is created before any of them starts up. A creation step may
    // move its root to the persistent scene, so walk a copy of the list.
    std::vector<GameObject*> roots;
    for (auto& r : scene->roots_) roots.push_back(r.get());
    for (GameObject* r : roots) awakeTree(r);
    return scene;
}

void Engine::unloadNow(Scene* scene) {
    std::vector<GameObject*> roots;
    for (auto& r : scene->roots_) roots.push_back(r.get());
    for (GameObject* r : roots) r->markDestroyed();
    for (GameObject* r : roots) destroyTree(r);
    // Matches by scene, so objects moved to the persistent scene keep their components in the
    // lists. This must run while the objects still exist.
    auto gone = [&](Component* c) { return !c || c->object_->scene_ == scene; };
    components_.erase(std::remove_if(components_.begin(), components_.end(), gone),
                      components_.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), gone),
                      startQueue_.end());
    // Destroys still pending for this scene would otherwise point at freed objects; their
    // callbacks have just run in destroyTree.
    pendingDestroy_.erase(std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(),
                                         [&](GameObject* o) { return o->scene_ == scene; }),
                          pendingDestroy_.end());
    scene->loaded_ = false;
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&](const auto& s) { return s.get() == scene; });
    // Ownership is held locally until return, so the scene is off the list and no longer active
    // when its objects are freed.
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    // The most recently loaded of the remaining scenes takes over.
    if (active_ == scene) active_ = scenes_.empty() ? nullptr : scenes_.back().get();
}

int Engine::activeSceneIndex() const { return active_ ? active_->buildIndex_ : -1; }

std::vector<Scene*> Engine::loadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    return out;
}

void Engine::moveToScene(GameObject* object, Scene* scene) {
    // Only the scene pointers of the subtree change here; moving the owning pointer between root
    // lists is up to the caller.
    object->scene_ = scene;
    for (auto& ch : object->children_) moveToScene(ch.get(), scene);
}

void Engine::keepAcrossScenes(GameObject* object) {
    // The whole tree is kept, even when a deep child is passed, because scenes own roots only.
    GameObject* root = object->root();
    Scene* from = root->scene_;
    if (from == persistent_.get()) return;
    auto it = std::find_if(from->roots_.begin(), from->roots_.end(),
                           [&](const auto& p) { return p.get() == root; });
    persistent_->roots_.push_back(std::move(*it));
    from->roots_.erase(it);
    moveToScene(root, persistent_.get());
}

// ---- objects --------------------------------------------------------------------------------

GameObject* Engine::create(std::string name, GameObject* parent) {
    Scene* scene = parent ? parent->scene_ : (active_ ? active_ : persistent_.get());
    return scene->create(std::move(name), parent);
}

void Engine::setParent(GameObject* object, GameObject* parent) {
    if (object->parent_ == parent) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == object) return;  // an object cannot become its own descendant
    // The owner is the parent's child list or the scene's root list. The pointer is moved out
    // before the erase, which would otherwise free the object.
    auto& from = object->parent_ ? object->parent_->children_ : object->scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == object; });
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.erase(it);
    object->parent_ = parent;
    if (parent) {
        moveToScene(object, parent->scene_);
        parent->children_.push_back(std::move(owned));
    } else {
        object->scene_->roots_.push_back(std::move(owned));
    }
    // A root has no parent to switch it off, so it counts as being under an active one.
    object->refreshActive(parent ? parent->activeInHierarchy_ : true);
}

GameObject* Engine::find(std::string_view nameOrPath) const {
    if (!nameOrPath.empty() && nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
    // For "/A/B/C", first is "A" and rest is "B/C".
    const size_t slash = nameOrPath.find('/');
    const std::string_view first = nameOrPath.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    GameObject* found = nullptr;
    forEachObject([&](GameObject* o) {
        if (o->name_ != first) return false;
        found = rest.empty() ? o : o->findChild(rest);
        // An object that matches the first name but lacks the rest of the path does not end the
        // search; the next one of that name is tried.
        return found != nullptr;
    });
    return found;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachObject([&](GameObject* o) {
        if (o->activeInHierarchy_ && o->tag_ == tag) found = o;
        return found != nullptr;
    });
    return found;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachObject([&](GameObject* o) {
        if (o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o);
        // Returning false keeps the walk going, where findWithTag stops at its first match.
        return false;
    });
    return out;
}

size_t Engine::objectCount() const {
    size_t n = 0;
    forEachObject([&](GameObject*) {
        ++n;
        return false;
    });
    return n;
}

}  // namespace eng
