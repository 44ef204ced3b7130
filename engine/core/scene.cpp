// Scenes and the scene registry: creating objects in a scene, finding screens by index or name.
#include "engine/core/scene.h"

#include <charconv>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace eng {

Scene::Scene(Engine* engine, int buildIndex, std::string name)
    : engine_(engine), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() = default;

// The parent decides the scene: under a parent the object joins the parent's scene, even when
// create() is called on another one.
GameObject* Scene::create(std::string name, GameObject* parent) {
    Scene* owner = parent ? parent->scene_ : this;
    auto object = std::make_unique<GameObject>(owner, std::move(name));
    GameObject* raw = object.get();
    if (parent) {
        raw->parent_ = parent;
        // Copied by hand, so that a child made under an inactive parent starts out inactive in the
        // hierarchy.
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
        if (parent->destroyed_) raw->markDestroyed();  // it goes with its parent
        parent->children_.push_back(std::move(object));
    } else {
        owner->roots_.push_back(std::move(object));
    }
    // Still valid, because the unique_ptr was moved into the children or the roots, which now own
    // the object.
    return raw;
}

// Keeps one entry per build index: adding an index again replaces the entry in its old place.
// Names are not checked for duplicates, and byName() returns the first match. Pointers from the
// finders don't survive a later add() or remove(), since entries_ may move.
void SceneRegistry::add(int buildIndex, std::string name, SceneBuilder build) {
    for (auto& e : entries_)
        if (e.buildIndex == buildIndex) {
            e = {buildIndex, std::move(name), std::move(build)};
            return;
        }
    entries_.push_back({buildIndex, std::move(name), std::move(build)});
}

bool SceneRegistry::remove(int buildIndex) {
    return std::erase_if(entries_, [&](const Entry& e) { return e.buildIndex == buildIndex; }) > 0;
}

const SceneRegistry::Entry* SceneRegistry::byIndex(int buildIndex) const {
    for (const auto& e : entries_)
        if (e.buildIndex == buildIndex) return &e;
    return nullptr;
}

const SceneRegistry::Entry* SceneRegistry::byName(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

const SceneRegistry::Entry* SceneRegistry::lookup(std::string_view indexOrName) const {
    int index = 0;
    const char* end = indexOrName.data() + indexOrName.size();
    auto [ptr, ec] = std::from_chars(indexOrName.data(), end, index);
    // Only text that is a number to its last character counts as an index: "4" goes to byIndex(),
    // while "4x" or a number too large for an int is looked up as a name. An unknown index gives
    // null without trying the name.
    if (ec == std::errc() && ptr == end) return byIndex(index);
    return byName(indexOrName);
}

}  // namespace eng
