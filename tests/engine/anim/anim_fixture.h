// The animation tests' fixture: handler probes that keep a journal, a tintable swatch, clips.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/tintable.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace animtest {

// Handlers that animation events call; each writes what reached it into a journal that
// outlives the object.
struct Probe : eng::Component {
    static constexpr int kOpened = 100;
    std::vector<int>* journal;
    explicit Probe(std::vector<int>* j) : journal(j) {}
    void Hit(int id) { journal->push_back(id); }
    void Open() { journal->push_back(kOpened); }
    void DestroySelf() { gameObject().destroy(); }
};

// A handler class that the animated object does not have.
struct Absent : eng::Component {
    void Go() {}
};

// Something drawn in a colour, as sprites and labels are.
struct Swatch : eng::Component, eng::Tintable {
    eng::Color tint;
    eng::Color color() const override { return tint; }
    void setColor(eng::Color c) override { tint = c; }
};

inline int count(const std::vector<int>& journal, int id) {
    return int(std::count(journal.begin(), journal.end(), id));
}

struct AnimTest : ::testing::Test {
    std::vector<int> journal;
    eng::Engine engine{7};
    eng::AnimationSystem animation{engine};
    eng::Scene* scene = nullptr;

    void SetUp() override {
        engine.registry().add(0, "stage", nullptr);
        scene = engine.loadSceneNow(0);
    }
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    // An object with a probe and an animator whose only state, "main", plays `clip` from the
    // next frame on.
    eng::Animator* animated(const std::string& name, eng::AnimationClip clip,
                            std::vector<int>* into = nullptr) {
        eng::GameObject* o = scene->create(name);
        o->addComponent<Probe>(into ? into : &journal);
        auto* animator = o->addComponent<eng::Animator>();
        animator->addState("main", std::move(clip));
        return animator;
    }
    // A clip that moves its object from x = 0 to x = 10 over a second.
    static eng::AnimationClip slide(bool loop = false) {
        eng::AnimationClip clip(1, loop);
        clip.track().position(0, {0, 0}).position(1, {10, 0});
        return clip;
    }
};

}  // namespace animtest
