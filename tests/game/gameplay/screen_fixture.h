// A screen with the central state and a level controller of the given kind.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/platform/storage/disk_storage.h"
#include "tests/support/fake_system_info.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_module.h"
#include "engine/ui/slider.h"
#include "game/core/game_manager.h"
#include "game/core/save_system.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/start_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/game_instances.h"

namespace game::testing {

// Gives tests a running engine with one scene that is put together in code. build has to come
// first, because the scene callback it registers fills gm and level, which are null until then.
// After that startGame begins play and frames moves time on in steps of a thirtieth of a second.
inline constexpr double kFrame = 1.0 / 30.0;

// A screen with the central state and a level controller of the given kind, built the way
// content builds one: the game screen's prompts, gauge, banners, retry and quit, and the
// language objects.
struct ScreenTest : ::testing::Test {
    // Members are initialised in the order they are declared, and storage reads folder.root(), so
    // folder has to stay above it.
    eng::testing::TempFolder folder;
    eng::DiskStorage storage{folder.root(), ""};
    eng::FakeSystemInfo system;
    eng::Engine engine{3};
    GameManager* gm = nullptr;
    LevelController* level = nullptr;

    void SetUp() override {
        game::testing::forgetInstances();
        engine.platform().storage = &storage;
        engine.platform().system = &system;
    }

    void build(SceneType kind, LevelMode mode = LevelMode::VivureVorira, int language = 1) {
        // kind and mode are captured by value because the registry keeps the callback; index 0
        // must match the one given to loadSceneNow below.
        engine.registry().add(0, "screen", [this, kind, mode](eng::Scene& s) {
            gm = s.create("GameManager")->addComponent<GameManager>();
            auto* drops = s.create("drops")->addComponent<DropsController>();
            drops->mode = mode;
            level = s.create("LevelController")->addComponent<LevelController>();
            level->sceneType = kind;
            level->drops = drops;
            level->damage = s.create("damage")->addComponent<eng::Slider>();
            level->damage->setRange(0, 10);
            for (auto* prompt : {&level->arStartText, &level->enStartText}) {
                *prompt = s.create(prompt == &level->arStartText ? "arStartText" : "enStartText");
                (*prompt)->addComponent<StartText>();
            }
            // These twelve fields each get a bare object of their own, all with the same name, so
            // tell them apart by field and not by name.
            for (auto* o : {&level->retryBtn, &level->quitBtn, &level->arNewRecord,
                            &level->enNewRecord, &level->arWishingLuckTitle,
                            &level->enWishingLuckTitle, &level->arExcellent, &level->enExcellent,
                            &level->arMenuObject, &level->enMenuObject, &level->arGameOver,
                            &level->enGameOver})
                *o = s.create("widget");
            level->arTextsObjects.push_back(s.create("arText"));
            level->enTextsObjects.push_back(s.create("enText"));
            eng::GameObject* events = s.create("EventSystem");
            events->addComponent<eng::EventSystem>();
            events->addComponent<eng::InputModule>();
        });
        engine.loadSceneNow(0);
        // gm exists only once the scene is loaded, so the language is written here, over whatever
        // value loading gave it.
        gm->language = language;
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // Calls the prompt directly, so no click has to pass through the event system.
    void startGame() { level->prompt(false)->StartGame(); }
};

}  // namespace game::testing
