// The program's driver commands on objects and widgets, and the game's and online `state`.
#include "app/driver_commands.h"

#include <climits>

#include "app/state_report.h"
#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/platform/http/http_client.h"
#include "engine/ui/widget_commands.h"
#include "game/core/game_manager.h"
#include "game/core/save_system.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/online/fb_manager.h"
#include "game/online/highscore_controller.h"

namespace app {

using Args = ScriptDriver::Args;
using nlohmann::json;

namespace {

// A command on the object named by its first argument.
ScriptDriver::Command onTarget(eng::Engine& engine, size_t extraArgs, const char* usage,
                               std::function<std::string(eng::GameObject&, const Args&)> act) {
    // The returned command keeps a reference to the engine but its own copies of the rest, because
    // it runs long after onTarget has returned. The engine must therefore outlive the driver, and
    // `usage` must be a string literal or live as long.
    return [&engine, extraArgs, usage, act](const Args& args, json&) {
        // The count must match exactly. With extraArgs 1, as for `type`, two arguments pass and
        // one or three give the usage text. `act` gets the full list, so its own arguments start
        // at index 1.
        if (args.size() != 1 + extraArgs) return std::string("usage: ") + usage;
        // Looked up each time the command runs, not when it is registered, so the name is resolved
        // among the objects there at that moment.
        eng::GameObject* o = engine.find(args[0]);
        if (!o) return "no object " + args[0];
        return act(*o, args);
    };
}

}  // namespace

void addGameCommands(ScriptDriver& driver) {
    driver.addStateSection([](json& state) {
        // A screen may have no such object, so each instance is tested and its key is simply left
        // out of `state` when it is null.
        if (const game::GameManager* gm = game::GameManager::instance.get())
            state["gm"] = game::describeGameManager(*gm);
        if (const game::LevelController* level = game::LevelController::instance.get()) {
            state["level"] = game::describeLevel(*level);
            // The drops get the whole state rather than `state["level"]`, so they choose their own
            // keys beside `level`.
            if (level->drops) level->drops->describe(state);
        }
        if (const game::PlayerController* player = game::PlayerController::instance.get()) {
            player->describe(state);
            // Added after describe(state), which holds the whole state and could replace the
            // player entry, taking an earlier position with it.
            const eng::Vec2 p = player->gameObject().worldPosition();
            state["player"]["position"] = {p.x, p.y};
        }
    });
    driver.addCommand("set", [](const Args& args, json&) {
        // The string a command returns is its error, empty when it succeeded. The literal is
        // wrapped in std::string because a lambda with a deduced return type needs the same type
        // from all its returns.
        if (args.size() != 2) return std::string("usage: set FIELD VALUE");
        game::GameManager* gm = game::GameManager::instance.get();
        if (!gm) return std::string("no central state in the loaded screens");
        // Before the first frame the state has not loaded the save yet: load it first, so the
        // field is set on the player's record and the save that follows keeps the rest of it.
        gm->InitializeData();
        // The field is changed in memory before the save below, so when that save fails the new
        // value still holds for this run, as the "set, but could not save" answer tells the
        // script.
        std::string error = game::setGameManagerField(*gm, args[0], args[1]);
        if (!error.empty()) return error;
        // Saved as the game saves its own changes, so a restart finds what a script set.
        if (!gm->SaveData()) return "set, but could not save: " + game::SaveSystem::lastError;
        return std::string();
    });
}

// The URL is copied into the section, while the HTTP client is held by reference and must outlive
// the driver. Both game instances may be null, and then the fields fall back to false or empty
// text, so `online` has the same six keys on any screen.
void addOnlineState(ScriptDriver& driver, const eng::HttpClient& http, std::string cloudUrl) {
    driver.addStateSection([&http, cloudUrl](json& state) {
        const game::GameManager* gm = game::GameManager::instance.get();
        const game::FBManager* fb = game::FBManager::instance.get();
        state["online"] = {
            {"connected", gm && gm->connected},    {"userID", fb ? fb->userID : ""},
            {"username", fb ? fb->username : ""},  {"idToken", fb && !fb->dbIdToken.empty()},
            {"requestsInFlight", http.inFlight()}, {"cloudUrl", cloudUrl}};
        if (const game::HighscoreController* board = game::HighscoreController::instance.get())
            board->describe(state);
    });
}

void addInputCommands(ScriptDriver& driver, eng::Engine& engine, eng::Input& input) {
    // Captures the driver itself because a tap has to run a frame from inside the command.
    driver.addCommand("key", [&driver, &engine, &input](const Args& args, json& answer) {
        const char* usage = "usage: key down|up|tap NAME";
        if (args.size() != 2) return std::string(usage);
        const std::string& how = args[0];
        if (how != "down" && how != "up" && how != "tap") return std::string(usage);
        // The test also does the work: `up` releases the key here, while `down` and `tap` both
        // press it. A false result means the input does not know the name, and the command ends
        // before a tap runs its frame.
        if (how == "up" ? !input.keyUp(args[1]) : !input.keyDown(args[1]))
            return "unknown key " + args[1];
        if (how == "tap") {  // held for exactly one frame
            // The frame must run between the press and the release; with both before it, the key
            // would already be up when the game looked.
            driver.runFrame();
            input.keyUp(args[1]);
        }
        // Read last, so for a tap it is the count after the tap's own frame.
        answer["frame"] = engine.time().frameCount();
        return std::string();
    });
    driver.addCommand("axis", [&input](const Args& args, json&) {
        const char* usage = "usage: axis NAME VALUE (VALUE from -1 to 1)";
        if (args.size() != 2) return std::string(usage);
        double value = 0;
        // Both ends are allowed: -1 and 1 pass, 1.5 gives the usage text. The range is compared
        // after the parse has succeeded, since `value` means nothing otherwise.
        if (!parseDecimal(args[1], value) || value < -1 || value > 1) return std::string(usage);
        // The name is checked here because the result of setAxisOverride is not looked at; a
        // misspelt axis would otherwise be answered as a success.
        if (!input.axes().find(args[0])) return "unknown axis " + args[0];
        input.setAxisOverride(args[0], float(value));
        return std::string();
    });
    driver.addCommand(
        "click", onTarget(engine, 0, "click TARGET",
                          [](eng::GameObject& o, const Args&) { return eng::clickButton(o); }));
    driver.addCommand(
        "press", onTarget(engine, 0, "press TARGET",
                          [](eng::GameObject& o, const Args&) { return eng::pressWidget(o); }));
    driver.addCommand(
        "release", onTarget(engine, 0, "release TARGET",
                            [](eng::GameObject& o, const Args&) { return eng::releaseWidget(o); }));
    // Does its own lookup instead of using onTarget, which takes one fixed number of arguments,
    // while this command accepts two or three.
    driver.addCommand("anim", [&engine](const Args& args, json&) {
        const char* usage = "usage: anim TARGET EVENT [INT]";
        if (args.size() != 2 && args.size() != 3) return std::string(usage);
        // Stays empty when no INT is given, so the event can tell a missing argument from a 0.
        std::optional<int> argument;
        if (args.size() == 3) {
            long long n = 0;
            // Parsed wide and then checked against the int range, so 3000000000 is refused instead
            // of being narrowed to some other number.
            if (!parseWhole(args[2], n) || n < INT_MIN || n > INT_MAX) return std::string(usage);
            argument = int(n);
        }
        eng::GameObject* o = engine.find(args[0]);
        if (!o) return "no object " + args[0];
        return eng::fireAnimationEvent(*o, args[1], argument);
    });
    // TEXT is a single argument, so a text with spaces has to reach this command already joined as
    // one.
    driver.addCommand(
        "type", onTarget(engine, 1, "type TARGET TEXT",
                         [](eng::GameObject& o, const Args& a) { return eng::typeInto(o, a[1]); }));
}

}  // namespace app
