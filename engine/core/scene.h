// Scenes: one loaded screen's root objects, and the registry of screens by build index and name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Engine;
class GameObject;
class Scene;

using SceneBuilder = std::function<void(Scene&)>;

// One loaded screen: the root objects that its builder created.
class Scene {
public:
    Scene(Engine* engine, int buildIndex, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    Engine& engine() const { return *engine_; }
    bool loaded() const { return loaded_; }

    // A new active object at the root of this scene, or under `parent`.
    GameObject* create(std::string name, GameObject* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

private:
    friend class Engine;
    friend class GameObject;
    Engine* engine_;
    int buildIndex_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    bool loaded_ = false;
};

// The screens the program knows, by build index and by name.
class SceneRegistry {
public:
    struct Entry {
        int buildIndex;
        std::string name;
        SceneBuilder build;
    };
    void add(int buildIndex, std::string name, SceneBuilder build);
    bool remove(int buildIndex);
    const Entry* byIndex(int buildIndex) const;
    const Entry* byName(std::string_view name) const;
    // A build index, or a name, written as text ("4", "Zureza Zozezi").
    const Entry* lookup(std::string_view indexOrName) const;
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace eng
