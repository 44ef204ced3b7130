// The animation system: animators joining and leaving, and their late update each frame.
#include "engine/anim/animation_system.h"

#include "engine/anim/animator.h"

namespace eng {

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
    engine.addSystem(this);
}

AnimationSystem::~AnimationSystem() {
    engine_.removeSystem(this);
}

void AnimationSystem::add(Animator* animator) {
    animators_.push_back(animator);
}

void AnimationSystem::lateUpdate() {
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    const Time& time = engine_.time();
    // By index: an event handler may create objects with animators of their own.
    for (size_t i = 0; i < animators_.size(); ++i) {
        Animator* a = animators_[i].get();
        if (!a || !a->isActiveAndEnabled()) continue;
        a->advance(a->updateMode == AnimatorUpdate::RealTime ? time.realDeltaTime()
                                                             : time.deltaTime());
    }
}

}  // namespace eng
