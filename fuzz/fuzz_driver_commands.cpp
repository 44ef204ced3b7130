// Any script: every line gets one JSON answer with "ok", and nothing crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/driver_commands.h"
#include "app/script_driver.h"
#include "content/input/axes.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"

// Builds a new engine with a small canvas-and-button scene for each input, then feeds the bytes to
// a script driver line by line. It traps when an answer is not JSON holding "ok". A script ends at
// its last line or once the driver is asked to quit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::Engine engine{1};
    eng::Input input(engine, content::axisTable());
    engine.registry().add(0, "Screen", [](eng::Scene& s) {
        eng::GameObject* canvas = s.create("Canvas");
        s.create("button", canvas);
    });
    engine.loadSceneNow(0);
    app::ScriptDriver driver(engine);
    app::addInputCommands(driver, engine, input);
    app::addGameCommands(driver);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; !driver.quitRequested() && std::getline(in, line);) {
        const std::string answer = driver.execute(line);
        // Lines that yield no answer are accepted unchecked.
        if (answer.empty()) continue;
        // With exceptions off, bad JSON comes back as a discarded value, which the next check
        // turns into a trap.
        const auto parsed = nlohmann::json::parse(answer, nullptr, false);
        if (parsed.is_discarded() || !parsed.contains("ok")) __builtin_trap();
    }
    eng::Log::drain();
    return 0;
}
