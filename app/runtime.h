// What one run owns: platform facts, the engine and its systems, content, and the bot.
#pragma once

#include <cstdint>
#include <memory>

#include "app/autoplay.h"
#include "app/online.h"
#include "app/options.h"
#include "app/replay_game.h"
#include "engine/anim/animation_system.h"
#include "engine/core/engine.h"
#include "engine/draw/draw_system.h"
#include "engine/input/input.h"
#include "engine/platform/storage/disk_storage.h"
#include "engine/platform/storage/file_settings_store.h"
#include "engine/platform/storage/os_system_info.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"

namespace app {

// What the program owns for one run: the platform facts, the engine and its systems, the
// content's sounds, sprites and screens, and the bot when it plays.
struct Runtime {
    static constexpr int kFrameWidth = 540, kFrameHeight = 960;

    eng::DiskStorage storage;
    eng::FileSettingsStore settings;
    eng::OsSystemInfo system;
    Online online;
    eng::Engine engine;
    eng::Input input;
    eng::PhysicsSystem physics;
    // Every game is recorded into replays/ in the data folder. Its step comes before the
    // animators', so that an action played back in a frame's updates animates in that frame.
    ReplayGame replayGame{engine};
    game::replay::ReplaySystem replays{engine};
    eng::AnimationSystem animation;
    eng::AudioSystem audio;
    eng::DrawSystem draw;
    std::unique_ptr<AutoPlayer> bot;  // with --autoplay

    // `o.assetsDir` names the assets folder (see findAssets).
    explicit Runtime(const Options& o);
    bool headless = false;

    void beforeFrame() {
        if (bot) bot->beforeFrame();
        if (headless) online.giveNetworkTime(1.0 / engine.time().targetFrameRate());
    }
};

// The assets folder of a run: --assets, else share/yumbler found beside the program; empty with
// `error` set when it is missing or holds no sprites and texts.
std::string findAssets(const Options& o, std::string& error);

// The seed of a run: --seed, or the clock.
uint64_t seedOf(const Options& o);

}  // namespace app
