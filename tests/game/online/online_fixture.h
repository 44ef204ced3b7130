// The online tests' program: the managers' root over fake services, and its helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/storage/disk_storage.h"
#include "tests/support/fake_system_info.h"
#include "game/core/game_manager.h"
#include "game/core/parental_gate_control.h"
#include "game/core/save_system.h"
#include "game/gameplay/level_controller.h"
#include "game/online/auth_controller.h"
#include "game/online/db_manager.h"
#include "game/online/fb_manager.h"
#include "game/online/highscore_controller.h"
#include "game/online/services.h"
#include "game/screens/independent_button.h"
#include "game/screens/scene_controller.h"
#include "tests/support/temp_folder.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_database_client.h"
#include "tests/support/fake_games_client.h"
#include "tests/support/game_instances.h"

namespace game::online {

inline constexpr double kFrame = 1.0 / 30;
inline constexpr int kManagersScreen = 0, kTitle = 1, kAgreement = 10;

inline nlohmann::json scoreRecord(const std::string& id, const std::string& name, int score,
                                  bool listed) {
    return {{"userID", id}, {"username", name}, {"highscore", score}, {"postData", listed}};
}

// Answers the fake services at the start of every frame, on the engine's real clock, as the
// program's HTTP system answers the real clients.
struct FakePump final : eng::System {
    eng::Engine& engine;
    svc::testing::FakeDatabaseClient& db;
    svc::testing::FakeAuthClient& auth;
    svc::testing::FakeGamesClient& games;
    FakePump(eng::Engine& e, svc::testing::FakeDatabaseClient& d, svc::testing::FakeAuthClient& a,
             svc::testing::FakeGamesClient& g)
        : engine(e), db(d), auth(a), games(g) {}
    void beginFrame() override {
        const double now = engine.time().realTime();
        games.poll();
        auth.poll(now);
        db.poll(now);
    }
};

// The managers' root (central state, database, sign-in, the saving indicator and the loading
// overlay as state machines, the input blocker, a hidden parental gate) on a program whose
// online services are fakes. The saving indicator's state names the last trigger it got.
struct Online : ::testing::Test {
    eng::testing::TempFolder folder;
    eng::DiskStorage storage{folder.root(), ""};
    eng::FakeSystemInfo system;
    eng::Engine engine{5};
    eng::AnimationSystem animation{engine};
    eng::LogCapture log;
    svc::testing::FakeDatabaseClient db;
    svc::testing::FakeAuthClient auth;
    svc::testing::FakeGamesClient games;
    OnlineServices services;
    FakePump pump{engine, db, auth, games};
    GameManager* gm = nullptr;
    ParentalGateControl* gate = nullptr;
    eng::GameObject* blockPanel = nullptr;
    eng::Animator* saving = nullptr;
    eng::Animator* loading = nullptr;

    void SetUp() override {
        game::testing::forgetInstances();
        engine.platform().storage = &storage;
        engine.platform().system = &system;
        services.database = &db;
        services.auth = &auth;
        services.games = &games;
        services.databaseRoot = "http://cloud.test/";
        engine.addSystem(&services);
        engine.addSystem(&pump);
        engine.registry().add(kManagersScreen, "managers", [this](eng::Scene& s) { managers(s); });
        engine.registry().add(kAgreement, "agreement", [](eng::Scene&) {});
        engine.loadSceneNow(kManagersScreen);
        frames(1);
    }
    void TearDown() override {
        SaveSystem::WaitForSaves();  // before the data folder goes
        engine.removeSystem(&pump);
        engine.removeSystem(&services);
    }

    static eng::Animator* stateMachine(eng::Scene& s, eng::GameObject* parent, const char* name,
                                       std::initializer_list<const char*> triggers) {
        auto* a = s.create(name, parent)->addComponent<eng::Animator>();
        a->addState("none", eng::AnimationClip(0.1, false));
        for (const char* t : triggers) {
            a->addTrigger(t);
            a->addState(t, eng::AnimationClip(0.1, false));
            a->addTransition({.to = t, .when = {{t}}});
            a->addTransition({.from = t, .to = t, .when = {{t}}});  // a repeated trigger is used up
        }
        return a;
    }

    void managers(eng::Scene& s) {
        eng::GameObject* root = s.create("Managers");
        root->addComponent<ManagersContainer>();
        gm = s.create("GameManager", root)->addComponent<GameManager>();
        blockPanel = s.create("blockPanel", root);
        gm->blockPanel = blockPanel;
        saving =
            stateMachine(s, root, "savingContainer", {"save", "exit_save", "no_internet", "error"});
        gm->savingContainer = saving;
        loading = stateMachine(s, root, "loadingPanel", {"ar_appear", "en_appear", "disappear"});
        gm->loadingPanel = loading;
        eng::GameObject* gateObject = s.create("parentalGate", root);
        gate = gateObject->addComponent<ParentalGateControl>();
        gateObject->setActive(false);
        gm->parentalGateControl = gate;
        s.create("DBManager", root)->addComponent<DBManager>();
        s.create("FBManager", root)->addComponent<FBManager>();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // Runs frames for that many seconds (game time runs with real time here).
    void seconds(double s) { frames(int(std::ceil(s / kFrame - 1e-9))); }

    DBManager& dbm() const { return *DBManager::instance; }
    FBManager& fb() const { return *FBManager::instance; }
    std::string indicator() const { return std::string(saving->currentState()); }
    std::string overlay() const { return std::string(loading->currentState()); }

    // A completed sign-in, with the cloud data merged.
    void signIn() {
        gm->allowToConnect = true;
        fb().Connect();
        seconds(3);
    }
    // Starts an upload on a component of the test's own and runs frames until it ends.
    double upload(eng::Routine (DBManager::*request)(), double limit = 20) {
        eng::GameObject* host = engine.activeScene()->create("uploader");
        auto* caller = host->addComponent<eng::Animator>();
        const double started = engine.time().time();
        eng::RoutineHandle h = caller->StartCoroutine((dbm().*request)());
        while (h.running() && engine.time().time() - started < limit) frames(1);
        const double took = engine.time().time() - started;
        frames(1);  // the indicator takes its last trigger
        return took;
    }
    static PlayerData saved() { return SaveSystem::LoadData().value(); }
    // Every log line, joined, to look for what must never be there.
    std::string allLog() const {
        std::string all;
        for (const auto& l : log.lines()) all += l.message + "\n";
        return all;
    }
};

}  // namespace game::online
