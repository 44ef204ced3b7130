// Bot games recorded headless, and recordings played back in programs of their own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/replay_playback.h"
#include "app/runtime.h"
#include "engine/core/log.h"
#include "game/core/game_manager.h"
#include "game/core/save_system.h"
#include "game/gameplay/drops_controller.h"
#include "game/screens/scene_controller.h"
#include "tests/support/game_instances.h"

namespace replay_testing {

using game::replay::Replay;

// A folder of the test's own, empty.
inline std::string freshFolder(const std::string& name) {
    const std::string f = ::testing::TempDir() + "/replay-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                          name;
    std::filesystem::remove_all(f);
    return f;
}

// A program as `yumbler --headless` starts it, in a data folder of its own.
struct Program {
    std::string folder;
    app::Options options;
    std::unique_ptr<app::Runtime> runtime;

    explicit Program(const std::string& name, uint64_t seed = 1, bool bot = false)
        : folder(freshFolder(name)) {
        game::testing::forgetInstances();
        game::DropsController::minTime = 1.0f;
        game::DropsController::maxTime = 2.0f;
        eng::Log::drain();
        options.headless = true;
        options.offline = true;
        options.autoplay = bot;
        options.seed = seed;
        options.seeded = true;
        options.dataDir = folder;
        std::string error;
        options.assetsDir = app::findAssets(options, error);
        runtime = std::make_unique<app::Runtime>(options);
    }
    eng::Engine& engine() { return runtime->engine; }
    void frame() {
        runtime->beforeFrame();
        runtime->engine.frame(1.0 / 30);
    }
};

// What a bot game is played with.
struct BotGame {
    const char* name;
    int screen;  // 4 Zureza Zozezi, 5 Dodoz Udozi
    game::DiffcultyLevel level;
    uint64_t seed;
    int items;                        // of each kind
    int pauseAt = -1, resumeAt = -1;  // frames; the pause screen as a click on it would
    int quitAt = -1;                  // frame of a quit from the pause screen
};

// Plays bot games on the screen until `games` were recorded (retry opens the later ones) and
// returns their recordings.
inline std::vector<Replay> recordBotGames(const BotGame& g, int games,
                                          int frameCap = 30 * 60 * 12) {
    Program p(std::string(g.name) + "-rec", g.seed, true);
    std::vector<Replay> recorded;
    p.runtime->replays.onRecorded = [&](const Replay& r) { recorded.push_back(r); };
    p.engine().loadSceneNow(g.screen);
    game::GameManager* gm = game::GameManager::instance.get();
    gm->InitializeData();
    gm->level = g.level;
    gm->yumblerFruits = gm->cruncherFruits = gm->itemAmulet = g.items;
    for (int f = 0; f < frameCap && int(recorded.size()) < games; ++f) {
        if (f == g.quitAt)
            game::SceneController::withInstance(
                [](game::SceneController& c) { c.QuitFromPauseScreen(); });
        if (f == g.pauseAt || f == g.resumeAt)
            game::SceneController::withInstance([&](game::SceneController& c) {
                f == g.pauseAt ? c.ShowPauseScreen() : c.HidePauseScreen();
            });
        p.frame();
    }
    return recorded;
}

inline std::string write(const std::string& name, const Replay& r) {
    const std::string path = freshFolder(name) + ".yrp";
    std::ofstream(path, std::ios::binary) << game::replay::encode(r);
    return path;
}

// Plays the file back in a new program of its own, as `--headless --replay` does.
inline game::replay::ReplaySystem::Verdict playBack(const std::string& path) {
    Program p("play");
    app::ReplayPlayer player(*p.runtime);
    std::string error;
    game::replay::ReplaySystem::Verdict v;
    if (!player.open(path, error)) {
        v.error = error;
        return v;
    }
    return player.check();
}

}  // namespace replay_testing
