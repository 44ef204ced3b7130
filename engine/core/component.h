// The base of every behaviour: its steps (awake, start, update, triggers) and its routines.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace eng {

class Engine;
class GameObject;
class Collider;
struct Transform;

// The base of every behaviour. The engine calls the steps: creation (`awake`, when the object
// first becomes active in a loaded scene), start-up (`start`, once before the first frame step),
// `update` once per frame, `fixedUpdate` once per physics step and `onTriggerEnter` after a step
// in which a collider began to overlap one of this object's triggers.
class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    Handle handle() const { return handle_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Runs the routine at once up to its first wait; it then resumes once per frame after the
    // frame steps, until it ends or this component's object is destroyed or deactivated.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle routine);
    void StopAllCoroutines();

    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Adds what tools should see of this component (text, colour, ...) to an object's report.
    virtual void describe(nlohmann::json& /*out*/) const {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* object_ = nullptr;
    Handle handle_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
};

}  // namespace eng
