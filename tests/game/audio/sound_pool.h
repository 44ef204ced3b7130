// A screen with the central state, a small pool of sources and named sounds.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/audio/clip.h"
#include "engine/world/audio.h"
#include "game/audio/audio_controller.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/level_controller.h"
#include "tests/support/game_instances.h"

namespace game::testing {

inline constexpr double kFrame = 1.0 / 30;

// A screen with the central state, a pool of two sources and a table of named sounds. The
// clips last one second, so a source stays busy for 30 frames.
struct SoundPool : ::testing::Test {
    eng::Engine engine{7};
    eng::AudioSystem audio{engine, false};
    const eng::Clip chime{"chime", std::vector<float>(eng::kSampleRate, 0.1f)};
    const eng::Clip thud{"thud", std::vector<float>(eng::kSampleRate, 0.2f)};
    eng::Scene* scene = nullptr;
    GameManager* gm = nullptr;
    SoundManager* pool = nullptr;
    AudioController* named = nullptr;

    void SetUp() override {
        game::testing::forgetInstances();
        engine.registry().add(0, "screen", nullptr);
        scene = engine.loadSceneNow(0);
        gm = scene->create("managers")->addComponent<GameManager>();
        pool = makePool("sounds");
        named = scene->create("audio")->addComponent<AudioController>();
        named->sounds = {{"Cash Register", &chime, 1, 1}, {"Item Clicked", &thud, 1, 1}};
        engine.frame(kFrame);  // the central state starts before a test changes its settings
    }

    // Built whole before its creation step, as a screen's content is.
    SoundManager* makePool(const char* name) {
        return engine.instantiate([&] {
            eng::GameObject* root = scene->create(name);
            auto* manager = root->addComponent<SoundManager>();
            for (const char* child : {"source0", "source1"})
                manager->sources.emplace_back(
                    scene->create(child, root)->addComponent<eng::AudioSource>());
            return root;
        })->getComponent<SoundManager>();
    }
    eng::AudioSource& source(size_t i) const { return *pool->sources.at(i); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
};

}  // namespace game::testing
