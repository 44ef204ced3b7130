// One run of the program over a temporary data folder, with the central state.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/storage/disk_storage.h"
#include "tests/support/fake_system_info.h"
#include "game/core/game_manager.h"
#include "game/core/save_system.h"
#include "tests/support/temp_folder.h"

namespace game::testing {

inline constexpr double kFrame = 1.0 / 30.0;
inline constexpr uint64_t kSeed = 7;

// One run of the program: a seeded engine with a scene and the central state, whose storage
// is a folder that outlives it (so a second run reads what the first one saved).
struct Program {
    explicit Program(const std::string& dataFolder, const std::string& language = "en")
        : storage(dataFolder, "") {
        system.languageCode = language;
        engine.platform().storage = &storage;
        engine.platform().system = &system;
        engine.registry().add(0, "first", nullptr);
        scene = engine.loadSceneNow(0);
        gm = scene->create("managers")->addComponent<GameManager>();
    }

    eng::DiskStorage storage;
    eng::FakeSystemInfo system;
    eng::Engine engine{kSeed};
    eng::Scene* scene = nullptr;
    GameManager* gm = nullptr;
};

// Every test starts without a central state or a loaded record from an earlier test.
struct CoreTest : ::testing::Test {
    void SetUp() override {
        GameManager::instance = {};
        SaveSystem::folder.clear();
        SaveSystem::dataLoaded = false;
        SaveSystem::unreadable = false;
        SaveSystem::failing = false;
        while (SaveSystem::TakeNotice()) {
        }
    }
};

}  // namespace game::testing
