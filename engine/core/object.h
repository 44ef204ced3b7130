// Game objects: name, tag, transform, children, components, activation, layout on a canvas.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace eng {

class Engine;
class Scene;

// A world transform in 2D: position, rotation in degrees (counter-clockwise) and scale, relative
// to the parent. A negative x scale mirrors.
struct Transform {
    Vec2 localPosition;
    float localRotation = 0;
    Vec2 localScale{1, 1};
    float depth = 0;  // draw order among siblings in the world: larger draws later
};

// The layout of an object under a canvas: its anchored position is measured from the anchor
// point inside the parent's rectangle to its own pivot, in reference pixels.
struct RectLayout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
};

class GameObject {
public:
    GameObject(Scene* scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    Handle handle() const { return handle_; }
    Scene* scene() const { return scene_; }
    Engine& engine() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    // Destroys this object and its children at the end of the frame; references to them read
    // as empty from now on.
    void destroy();
    bool destroyed() const { return destroyed_; }

    GameObject* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t index) const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    size_t siblingIndex() const;
    // A slash path of child names below this object ("panel/retryBtn").
    GameObject* findChild(std::string_view path) const;
    std::string path() const;
    GameObject* root();

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Vec2 worldPosition() const;
    void setWorldPosition(Vec2 p);
    float worldRotation() const;
    Vec2 worldScale() const;

    bool hasLayout() const { return hasLayout_; }
    RectLayout& layout() {
        hasLayout_ = true;
        return layout_;
    }
    const RectLayout& layout() const { return layout_; }

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* c = owned.get();
        attach(std::move(owned));
        return c;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (const auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class Scene;
    void attach(std::unique_ptr<Component> component);
    void refreshActive(bool parentActive);
    void markDestroyed();

    std::string name_;
    std::string tag_ = "Untagged";
    Scene* scene_;
    Handle handle_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
    RectLayout layout_;
    bool hasLayout_ = false;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
};

}  // namespace eng
