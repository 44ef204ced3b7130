// One run: a script answered headless or in a window, or windowed play fed by the player.
#include "app/program.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include "app/driver_commands.h"
#include "app/replay_playback.h"
#include "app/runtime.h"
#include "app/script_driver.h"
#include "engine/core/log.h"
#include "engine/platform/render/png.h"
#include "engine/platform/window/window.h"
#include "engine/ui/button.h"
#include "game/gameplay/player_controller.h"
#include "game/screens/scene_controller.h"

namespace app {

namespace {

// Hands what the player does in the window to the engine's input.
void feed(eng::Input& input, const eng::WindowEvent& e) {
    using Kind = eng::WindowEvent::Kind;
    switch (e.kind) {
        case Kind::KeyDown: input.keyDown(e.key); break;
        case Kind::KeyUp: input.keyUp(e.key); break;
        case Kind::Text: input.textEntered(e.key); break;
        case Kind::PointerDown: input.pointerDown(e.pointer, e.finger); break;
        case Kind::PointerUp: input.pointerUp(e.pointer, e.finger); break;
        case Kind::PointerMove: input.pointerMove(e.pointer, e.finger); break;
        case Kind::PadButton: input.controllerButton(e.key, e.down); break;
        case Kind::PadAxis: input.controllerAxis(e.key, e.value); break;
        default: break;
    }
}

// Runs a script; with a window, every frame is shown and screenshots read the window back.
int runScript(Runtime& runtime, eng::Window* window, std::istream& in, std::ostream& out) {
    ScriptDriver driver(runtime.engine);
    addInputCommands(driver, runtime.engine, runtime.input);
    addGameCommands(driver);
    addOnlineState(driver, runtime.online.http(), runtime.online.cloudUrl());
    addReplayCommand(driver, runtime);
    driver.setBeforeFrame([&] { runtime.beforeFrame(); });
    driver.addCommand("screenshot", [&](const ScriptDriver::Args& args, nlohmann::json& answer) {
        if (args.size() != 1) return std::string("usage: screenshot FILE");
        std::string error;
        if (window) {
            eng::Bitmap shown;
            if (!window->capture(shown, error)) return "cannot read the window: " + error;
            if (!eng::writePng(shown, args[0])) return "cannot write " + args[0];
        } else if (!runtime.draw.screenshot(args[0], error)) {
            return error;
        }
        answer["file"] = args[0];
        return std::string();
    });
    if (window)
        driver.setAfterFrame([&] {
            window->pollEvents([&](const eng::WindowEvent& e) { feed(runtime.input, e); });
            const eng::Bitmap& frame = runtime.draw.draw();
            window->present(frame, runtime.draw.damage());
        });
    std::string line;
    while (!driver.quitRequested() && std::getline(in, line)) {
        const std::string answer = driver.execute(line);
        if (!answer.empty()) out << answer << '\n' << std::flush;
    }
    return 0;
}

std::unique_ptr<eng::Window> openWindow(std::ostream& err) {
    std::string error;
    auto window = eng::Window::open("Yumbler", Runtime::kFrameWidth, Runtime::kFrameHeight, error);
    if (!window) err << "yumbler: cannot open a window: " << error << "; use --headless --script\n";
    return window;
}

// On the desktop the lane controls follow the device the player last used: the keys, the
// mouse or a touch (which shows the on-screen arrows), or a pad.
struct DeviceFollower {
    game::PlayerControls scheme = game::PlayerControls::KEYBOARD;

    void saw(const eng::WindowEvent& e) {
        using Kind = eng::WindowEvent::Kind;
        if (e.kind == Kind::KeyDown) scheme = game::PlayerControls::KEYBOARD;
        if (e.kind == Kind::PointerDown) scheme = game::PlayerControls::TOUCH;
        if (e.kind == Kind::PadButton && e.down) scheme = game::PlayerControls::JOYSTICK;
    }
    void apply() const {
        game::PlayerController* player = game::PlayerController::instance.get();
        if (!player || player->controls == scheme) return;
        player->controls = scheme;
        for (auto* arrow : {player->leftButton.get(), player->rightButton.get()})
            if (arrow) arrow->gameObject().setActive(scheme == game::PlayerControls::TOUCH);
    }
};

int runWindowed(Runtime& runtime, eng::Window* window, const std::string& replay) {
    const std::string logFile = runtime.storage.dataFolder() + "/yumbler.log";
    if (!eng::Log::setFile(logFile)) eng::Log::warning("cannot write the log file " + logFile);
    // what was said while starting (the sound device, the cloud) goes to the file as well
    for (const eng::LogLine& line : eng::Log::drain()) eng::Log::write(line.level, line.message);
    bool running = true;
    DeviceFollower device;
    double dt = 1.0 / runtime.engine.time().targetFrameRate();
    // a replay being watched: the viewer's input goes to it, never to the game
    std::unique_ptr<ReplayWatch> watching;
    auto watch = [&](const std::string& file) {
        watching = std::make_unique<ReplayWatch>(runtime);
        std::string error;
        if (watching->open(file, error)) return;
        eng::Log::error(error);
        watching.reset();
    };
    if (!replay.empty()) watch(replay);
    while (running) {
        window->pollEvents([&](const eng::WindowEvent& e) {
            if (e.kind == eng::WindowEvent::Kind::Quit) running = false;
            if (watching) return watching->saw(e);
            // a game left alone behind another window waits on the pause screen
            if (e.kind == eng::WindowEvent::Kind::FocusLost)
                if (game::SceneController* scenes = game::SceneController::instance.get())
                    scenes->ShowPauseScreen();
            feed(runtime.input, e);
            device.saw(e);
        });
        if (watching) {
            watching->step();
            if (watching->over()) watching.reset();  // the title follows
        } else if (const std::string file = runtime.replays.takeWatchRequest(); !file.empty()) {
            watch(file);
        } else {
            device.apply();
            runtime.beforeFrame();
            runtime.engine.frame(dt);
        }
        const eng::Bitmap& frame = runtime.draw.draw();
        window->present(frame, runtime.draw.damage());
        // whole microseconds, which a replay keeps in a byte or two a frame
        dt = std::round(window->pace(runtime.engine.time().targetFrameRate()) * 1e6) / 1e6;
    }
    eng::Log::setFile("");
    return 0;
}

}  // namespace

int run(const Options& options, std::istream& scriptInput, std::ostream& out, std::ostream& err) {
    if (options.help) {
        out << helpText();
        return 0;
    }
    if (options.version) {
        out << versionText() << '\n';
        return 0;
    }
    if (options.headless && options.script.empty() && options.replay.empty()) {
        err << "yumbler: --headless needs --script FILE|- or --replay FILE (see --help)\n";
        return 2;
    }

    std::string error;
    Options settled = options;
    settled.assetsDir = findAssets(options, error);
    if (settled.assetsDir.empty()) {
        err << "yumbler: " << error << '\n';
        return 1;
    }
    // The window first: without a display there is nothing else to start.
    std::unique_ptr<eng::Window> window;
    if (!options.headless) {
        window = openWindow(err);
        if (!window) return 1;
    }
    // a replay checked headless needs no cloud: nothing of it is uploaded
    if (options.headless && !options.replay.empty()) settled.offline = true;
    Runtime runtime(settled);
    if (options.headless && !options.replay.empty())
        return checkReplay(runtime, options.replay, out, err);
    eng::Engine& engine = runtime.engine;
    const auto* start = options.scene.empty() ? engine.registry().byIndex(0)
                                              : engine.registry().lookup(options.scene);
    if (!start) {
        err << "yumbler: no scene " << (options.scene.empty() ? "0" : options.scene) << '\n';
        return 2;
    }
    engine.loadSceneNow(start->buildIndex);
    // a screen opened directly is entered as the game's own way into it would
    game::SceneController::prepareEntry(start->name);

    if (window && options.script.empty()) return runWindowed(runtime, window.get(), options.replay);
    if (options.script == "-") return runScript(runtime, window.get(), scriptInput, out);
    std::ifstream file(options.script);
    if (!file) {
        err << "yumbler: cannot read script " << options.script << '\n';
        return 2;
    }
    return runScript(runtime, window.get(), file, out);
}

}  // namespace app
