// The managers' root and the screens of a run, for the navigation tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/storage/disk_storage.h"
#include "tests/support/fake_system_info.h"
#include "engine/ui/button.h"
#include "game/core/game_manager.h"
#include "game/core/parental_gate_control.h"
#include "game/core/save_system.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/start_text.h"
#include "game/online/db_manager.h"
#include "game/online/fb_manager.h"
#include "game/screens/independent_button.h"
#include "game/screens/scene_controller.h"
#include "game/screens/transition_controller.h"
#include "tests/support/temp_folder.h"
#include "tests/support/game_instances.h"

namespace game::navigation {

inline constexpr double kFrame = 1.0 / 30;
inline constexpr int kFirst = 0, kTitle = 1, kSelect = 2, kGame = 4, kPause = 6, kLeaderboard = 8,
                     kAgreement = 10;

// The managers' root of the first screen (central state, database, sign-in, the input
// blocker, the saving indicator and a hidden parental gate), and small stand-ins for the
// screens the navigation opens. Every screen carries its own level and scene controller; the
// game screen has its two prompts, a pause button and retry and quit; the mode selection
// screen a button tagged "Button" and a slide-in canvas. `built` counts the builds per index.
struct Navigation : ::testing::Test {
    eng::testing::TempFolder folder;
    eng::DiskStorage storage{folder.root(), ""};
    eng::FakeSystemInfo system;
    eng::Engine engine{11};
    eng::LogCapture log;
    std::map<int, int> built;
    GameManager* gm = nullptr;
    ParentalGateControl* gate = nullptr;
    eng::GameObject* blockPanel = nullptr;
    eng::Animator* saving = nullptr;

    void SetUp() override {
        game::testing::forgetInstances();
        engine.platform().storage = &storage;
        engine.platform().system = &system;
        add(kFirst, "first", SceneType::NONE,
            [this](eng::Scene& s, LevelController&) { managers(s); });
        add(kTitle, "title", SceneType::TITLESCREEN, [](eng::Scene& s, LevelController& level) {
            auto* start = s.create("startBtn")->addComponent<eng::Animator>();
            s.create("caption", &start->gameObject());
            s.create("button", &start->gameObject())->addComponent<eng::Button>();
            level.startBtn = start;
        });
        add(kSelect, "select", SceneType::SELECTSCREEN, [](eng::Scene& s, LevelController&) {
            eng::GameObject* mode = s.create("modeButton");
            mode->setTag("Button");
            mode->addComponent<eng::Button>();
            auto* slides = s.create("TransitionController")->addComponent<TransitionController>();
            slides->SlideIn = true;
            slides->canvasSliderIn = s.create("canvasSliderIn")->addComponent<eng::Animator>();
            slides->canvasSliderIn->addBool("scroll_in");
        });
        add(kGame, "Zureza Zozezi", SceneType::GAMESCENE,
            [](eng::Scene& s, LevelController& level) {
                for (auto* prompt : {&level.arStartText, &level.enStartText}) {
                    *prompt =
                        s.create(prompt == &level.arStartText ? "arStartText" : "enStartText");
                    (*prompt)->addComponent<StartText>();
                }
                level.pauseBtn = s.create("pauseBtn")->addComponent<eng::Button>();
                level.retryBtn = s.create("retryBtn");
                level.quitBtn = s.create("quitBtn");
            });
        add(kPause, "pause", SceneType::NONE, [](eng::Scene&, LevelController&) {});
        add(kLeaderboard, "leaderboard", SceneType::NONE, [](eng::Scene&, LevelController&) {});
        add(kAgreement, "agreement", SceneType::NONE, [](eng::Scene& s, LevelController&) {
            s.create("accept")->addComponent<IndependentButton>()->agree = true;
            s.create("decline")->addComponent<IndependentButton>();
        });
        engine.loadSceneNow(kFirst);
        frames(1);
    }

    // A screen of that kind whose `fill` adds what it needs beyond its two controllers.
    template <class F>
    void add(int index, const char* name, SceneType kind, F fill) {
        engine.registry().add(index, name, [this, index, kind, fill](eng::Scene& s) {
            ++built[index];
            auto* level = s.create("LevelController")->addComponent<LevelController>();
            level->sceneType = kind;
            s.create("SceneController")->addComponent<SceneController>();
            fill(s, *level);
        });
    }

    void managers(eng::Scene& s) {
        eng::GameObject* root = s.create("Managers");
        root->addComponent<ManagersContainer>();
        gm = s.create("GameManager", root)->addComponent<GameManager>();
        blockPanel = s.create("blockPanel", root);
        gm->blockPanel = blockPanel;
        saving = s.create("savingContainer", root)->addComponent<eng::Animator>();
        saving->addTrigger("exit_save");
        saving->addState("idle", eng::AnimationClip(1, true));
        gm->savingContainer = saving;
        eng::GameObject* gateObject = s.create("parentalGate", root);
        gate = gateObject->addComponent<ParentalGateControl>();
        gateObject->setActive(false);
        gm->parentalGateControl = gate;
        s.create("DBManager", root)->addComponent<DBManager>();
        s.create("FBManager", root)->addComponent<FBManager>();
    }

    void open(int index) {
        engine.loadSceneNow(index);
        frames(1);
    }
    // A game screen whose prompt has been used: the game runs.
    void playGame() {
        open(kGame);
        level().prompt(false)->StartGame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }

    LevelController& level() const { return *LevelController::instance; }
    SceneController& scenes() const { return *SceneController::instance; }
    bool loaded(int index) const {
        for (eng::Scene* s : engine.loadedScenes())
            if (s->buildIndex() == index) return true;
        return false;
    }
    // A handler of a button that the test adds to the current screen.
    IndependentButton& button() {
        return *engine.activeScene()->create("button")->addComponent<IndependentButton>();
    }
    void answerGate(bool right) {
        gate->CheckAnswer(std::to_string(right ? gate->correctAnswer : gate->correctAnswer + 1));
    }
    // The record on disk; throws (failing the test) when there is none.
    static PlayerData saved() { return SaveSystem::LoadData().value(); }
};

}  // namespace game::navigation
