// A screen with the central state, the string tables and a level controller.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/storage/disk_storage.h"
#include "tests/support/fake_system_info.h"
#include "engine/ui/text_label.h"
#include "game/core/game_manager.h"
#include "game/core/save_system.h"
#include "game/gameplay/level_controller.h"
#include "game/localization/localization_manager.h"
#include "game/localization/localized_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/game_instances.h"

namespace game::testing {

inline constexpr double kFrame = 1.0 / 30.0;

// A screen with the central state, the string tables and a level controller, over a data
// folder and a streaming assets folder whose language files each test writes.
struct LocalizationTest : ::testing::Test {
    eng::testing::TempFolder data, assets;
    eng::DiskStorage storage{data.root(), assets.root()};
    eng::FakeSystemInfo system;
    eng::Engine engine{5};
    GameManager* gm = nullptr;
    LocalizationManager* tables = nullptr;
    LevelController* level = nullptr;
    eng::Scene* scene = nullptr;

    void SetUp() override {
        game::testing::forgetInstances();
        SaveSystem::folder.clear();
        SaveSystem::dataLoaded = false;
        std::filesystem::remove(data.path("DataFile.data"));  // each build is a first run
        engine.platform().storage = &storage;
        engine.platform().system = &system;
    }

    void write(const std::string& file, const std::string& text) {
        std::ofstream(assets.path(file)) << text;
    }
    // A language file of key/value pairs.
    void writeTable(const std::string& file,
                    std::initializer_list<std::pair<const char*, const char*>> pairs) {
        std::string text = R"({"items":[)";
        for (const auto& [k, v] : pairs)
            text += std::string(text.back() == '[' ? "" : ",") + R"({"key":")" + k +
                    R"(","value":")" + v + "\"}";
        write(file, text + "]}");
    }

    // Builds the screen with `more` adding to it, and runs its first frame.
    template <class F>
    void build(SceneType kind, F&& more) {
        engine.registry().add(0, "screen", [this, kind, more](eng::Scene& s) {
            scene = &s;
            gm = s.create("GameManager")->addComponent<GameManager>();
            tables = s.create("LocalizationManager")->addComponent<LocalizationManager>();
            level = s.create("LevelController")->addComponent<LevelController>();
            level->sceneType = kind;
            more(s);
        });
        engine.loadSceneNow(0);
        frames();
    }
    void build(SceneType kind = SceneType::NONE) {
        build(kind, [](eng::Scene&) {});
    }

    // A label with a key and an authored text.
    LocalizedText* keyed(eng::Scene& s, const char* key, const char* authored) {
        eng::GameObject* o = s.create(key);
        o->addComponent<eng::TextLabel>()->setText(authored);
        auto* t = o->addComponent<LocalizedText>();
        t->key = key;
        return t;
    }
    static std::string textOf(const LocalizedText* t) {
        return t->gameObject().getComponent<eng::TextLabel>()->text();
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
};

}  // namespace game::testing
