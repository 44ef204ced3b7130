// Game objects: activation down the tree, components, children by path, world transforms.
#include "engine/core/object.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace eng {

// Registering here makes the object reachable through Refs from birth. The table stores this
// address, so the object must never move in memory.
GameObject::GameObject(Scene* scene, std::string name)
    : name_(std::move(name)), scene_(scene), handle_(HandleTable::add(this)) {}

// Handles go first, so Refs already read as empty while the components are being torn down. After
// markDestroyed() this second removal does nothing, because the slot's generation no longer
// matches the old handle.
GameObject::~GameObject() {
    HandleTable::remove(handle_);
    for (auto& c : components_) HandleTable::remove(c->handle_);
}

Engine& GameObject::engine() const { return scene_->engine(); }

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root has no parent to switch it off, so it is treated as standing under an active one.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// An object is effectively active only if it and all its ancestors are. The engine hears only
// about objects whose effective state flips: a child switched off by itself stays silent when its
// parent is toggled.
void GameObject::refreshActive(bool parentActive) {
    const bool now = activeSelf_ && parentActive;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (now)
            engine().objectActivated(this);
        else
            engine().objectDeactivated(this);
    }
    // Indexing stays valid if a callback above appends a child, where an iterator could dangle.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

void GameObject::destroy() { engine().requestDestroy(this); }

// Empties every reference to the subtree at once while the memory stays in place. The flag makes a
// repeated call harmless.
void GameObject::markDestroyed() {
    if (destroyed_) return;
    destroyed_ = true;
    HandleTable::remove(handle_);
    for (auto& c : components_) {
        HandleTable::remove(c->handle_);
        // The component's handle is already gone, so destructors of the routines' locals see it as
        // destroyed.
        engine().routines().stopAllOf(c.get());
    }
    for (auto& ch : children_) ch->markDestroyed();
}

// The back pointer and handle must be set before the engine is told, since it may use both.
void GameObject::attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    c->handle_ = HandleTable::add(c);
    components_.push_back(std::move(component));
    engine().componentAttached(c);
}

GameObject* GameObject::child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

size_t GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

// Takes one name per turn: "panel/retryBtn" looks for "panel", then for "retryBtn" below it. Among
// children of equal name the first wins, without trying the others later. An empty path gives this
// object itself.
GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const GameObject* next = nullptr;
        for (const auto& ch : at->children_)
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        at = next;
    }
    return const_cast<GameObject*>(at);
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

GameObject* GameObject::root() {
    GameObject* at = this;
    while (at->parent_) at = at->parent_;
    return at;
}

// Scales, then rotates, then shifts. With a parent at (10, 0), turned 90 degrees and scaled by 2,
// local (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
Vec2 GameObject::worldPosition() const {
    if (!parent_) return transform_.localPosition;
    return parent_->worldPosition() +
           rotated(transform_.localPosition * parent_->worldScale(), parent_->worldRotation());
}

// Undoes the steps of worldPosition() in reverse order.
void GameObject::setWorldPosition(Vec2 p) {
    if (!parent_) {
        transform_.localPosition = p;
        return;
    }
    const Vec2 s = parent_->worldScale();
    const Vec2 local = rotated(p - parent_->worldPosition(), -parent_->worldRotation());
    // An axis the parent scales to zero has no inverse, so its local coordinate becomes 0 instead
    // of a division by zero.
    transform_.localPosition = {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0};
}

// Angles are summed without wrapping: 270 under 180 gives 450.
float GameObject::worldRotation() const {
    return transform_.localRotation + (parent_ ? parent_->worldRotation() : 0.f);
}

Vec2 GameObject::worldScale() const {
    return parent_ ? transform_.localScale * parent_->worldScale() : transform_.localScale;
}

}  // namespace eng
