// The program's systems as the real program builds them, for tests of the authored screens.
#pragma once

#include "content/audio/sound_recipes.h"
#include "content/input/axes.h"
#include "content/scenes/scenes.h"
#include "engine/anim/animation_system.h"
#include "engine/core/engine.h"
#include "engine/draw/draw_system.h"
#include "engine/input/input.h"
#include "engine/platform/storage/disk_storage.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"
#include "tests/support/fake_system_info.h"
#include "tests/support/game_instances.h"
#include "tests/support/temp_folder.h"

namespace content::testing {

inline constexpr double kFrame = 1.0 / 30.0;

// The program's systems over a temporary data folder, as the real program builds them.
struct Program {
    eng::testing::TempFolder folder;
    eng::DiskStorage storage{
        folder.root(),
        std::string(YUMBLER_SOURCE_DIR "/assets/StreamingAssets")};  // the real string files
    eng::FakeSystemInfo system;
    eng::Engine engine;
    eng::Input input{engine, content::axisTable()};
    eng::PhysicsSystem physics{engine};
    eng::AnimationSystem animation{engine};
    eng::AudioSystem audio{engine, false};
    eng::DrawSystem draw;

    // A small canvas is enough to lay screens out; a test that looks at pixels asks for more.
    explicit Program(uint64_t seed = 11, int width = 108, int height = 192)
        : engine(seed), draw(engine, width, height) {
        game::testing::forgetInstances();
        engine.platform().storage = &storage;
        engine.platform().system = &system;
        for (const auto& recipe : content::soundRecipes()) audio.addClip(recipe);
        // the real art, so a sprite that content names but nobody drew shows up here
        draw.loadSprites(YUMBLER_SOURCE_DIR "/assets/sprites");
        content::registerScenes(engine.registry());
    }
};

}  // namespace content::testing
