// The system that advances every active animator after the frame's steps, in game or real time.
#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace eng {

class Animator;

// Advances every active, enabled animator after the frame's steps, in game or real time as
// each one asks. Animators join when they are created and drop out when destroyed.
class AnimationSystem final : public System {
public:
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    void add(Animator* animator);
    void lateUpdate() override;

    static AnimationSystem* of(Engine& engine) { return engine.system<AnimationSystem>(); }

private:
    Engine& engine_;
    std::vector<Ref<Animator>> animators_;
};

}  // namespace eng
