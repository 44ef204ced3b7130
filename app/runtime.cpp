// Setting up a run: the assets folder found, the seed chosen, engine and content assembled.
#include "app/runtime.h"

#include <chrono>
#include <filesystem>

#include "content/audio/sound_recipes.h"
#include "content/input/axes.h"
#include "content/scenes/scenes.h"
#include "game/gameplay/player_controller.h"

namespace app {

// A folder given with --assets is taken as it is, without a search, but both kinds must contain
// the two subfolders.
std::string findAssets(const Options& o, std::string& error) {
    const std::string exe = eng::DiskStorage::executablePath();
    const std::string folder =
        o.assetsDir.empty() ? eng::DiskStorage::findAssets(exe, "yumbler") : o.assetsDir;
    if (folder.empty()) {
        error =
            "cannot find the game's assets (share/yumbler beside " + exe + "); use --assets DIR";
        return {};
    }
    // With an error code is_directory does not throw, so a path that cannot be examined is
    // reported as a missing folder.
    std::error_code ec;
    for (const char* part : {"sprites", "StreamingAssets"})
        if (!std::filesystem::is_directory(std::filesystem::path(folder) / part, ec)) {
            error = "the assets folder " + folder + " has no " + part + " folder";
            return {};
        }
    return folder;
}

// Tests the flag and not the number, so a seed of 0 can be asked for.
uint64_t seedOf(const Options& o) {
    if (o.seeded) return o.seed;
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Members are built in the order of their declaration in Runtime, whatever the order here: storage
// before the settings that use its folder, the engine before its systems. `o.assetsDir` must
// already hold the result of findAssets.
Runtime::Runtime(const Options& o)
    : storage(o.dataDir.empty() ? eng::DiskStorage::defaultDataFolder("yumbler") : o.dataDir,
              o.assetsDir + "/StreamingAssets"),
      settings(storage.dataFolder() + "/settings.json"),
      online(o, storage.dataFolder(), settings, system),
      engine(seedOf(o)),
      input(engine, content::axisTable()),
      physics(engine),
      animation(engine),
      audio(engine, !o.headless),
      draw(engine, kFrameWidth, kFrameHeight) {
    // The engine receives pointers to members, so a Runtime has to stay where it was built.
    engine.platform() = {&storage, &settings, &online.reachability()};
    online.attach(engine);
    for (const auto& recipe : content::soundRecipes()) audio.addClip(recipe);
    draw.loadSprites(o.assetsDir + "/sprites");
    content::registerScenes(engine.registry());
    game::PlayerController::devKeys = o.dev;
    replays.setGame(&replayGame);
    replays.setFolder(storage.dataFolder() + "/replays");
    replays.setGameVersion(YUMBLER_VERSION);
    headless = o.headless;
    // Without --autoplay the pointer stays null, which beforeFrame checks.
    if (o.autoplay) bot = std::make_unique<AutoPlayer>(engine, input);
}

}  // namespace app
