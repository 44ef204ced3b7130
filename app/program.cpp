#include "app/program.h"

#include <chrono>
#include <fstream>
#include <iostream>

#include "app/script_driver.h"
#include "content/scenes/scenes.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/storage/disk_storage.h"
#include "engine/platform/storage/file_settings_store.h"
#include "engine/platform/storage/os_system_info.h"

namespace app {

namespace {

uint64_t chooseSeed(const Options& o) {
    if (o.seeded) return o.seed;
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
}

// What the program owns for one run: the platform facts and the engine over them.
struct Runtime {
    eng::DiskStorage storage;
    eng::FileSettingsStore settings;
    eng::OsSystemInfo system;
    eng::Engine engine;

    explicit Runtime(const Options& o)
        : storage(o.dataDir.empty() ? eng::DiskStorage::defaultDataFolder("yumbler") : o.dataDir,
                  eng::DiskStorage::findStreamingAssets(eng::DiskStorage::executablePath())),
          settings(storage.dataFolder() + "/settings.json"),
          engine(chooseSeed(o)) {
        engine.platform() = {&storage, &settings, &system};
        content::registerScenes(engine.registry());
    }
};

int runScript(eng::Engine& engine, std::istream& in, std::ostream& out) {
    ScriptDriver driver(engine);
    std::string line;
    while (!driver.quitRequested() && std::getline(in, line)) {
        const std::string answer = driver.execute(line);
        if (!answer.empty()) out << answer << '\n' << std::flush;
    }
    return 0;
}

}  // namespace

int run(const Options& options, std::istream& scriptInput, std::ostream& out, std::ostream& err) {
    if (options.help) {
        out << helpText();
        return 0;
    }
    if (!options.headless) {
        err << "yumbler: the window is not available in this build yet; use --headless --script\n";
        return 2;
    }
    if (options.script.empty()) {
        err << "yumbler: --headless needs --script FILE|- (see --help)\n";
        return 2;
    }

    Runtime runtime(options);
    eng::Engine& engine = runtime.engine;
    const auto* start = options.scene.empty() ? engine.registry().byIndex(0)
                                              : engine.registry().lookup(options.scene);
    if (!start) {
        err << "yumbler: no scene " << (options.scene.empty() ? "0" : options.scene) << '\n';
        return 2;
    }
    engine.loadSceneNow(start->buildIndex);

    if (options.script == "-") return runScript(engine, scriptInput, out);
    std::ifstream file(options.script);
    if (!file) {
        err << "yumbler: cannot read script " << options.script << '\n';
        return 2;
    }
    return runScript(engine, file, out);
}

}  // namespace app
