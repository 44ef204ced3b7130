// The driver commands the program adds: input, widgets, animation, game state and online state.
#pragma once

#include "app/script_driver.h"

namespace eng {
class HttpClient;
class Input;
}  // namespace eng

namespace app {

// The driver's input, widget and animation commands: key, axis, click, press, release, type
// and anim.
void addInputCommands(ScriptDriver& driver, eng::Engine& engine, eng::Input& input);
// The game's part of `state` (`gm`, `level`) and the `set` command on central-state fields.
void addGameCommands(ScriptDriver& driver);
// `state`'s `online` (who is signed in, whether an ID token is held, never the token; requests
// in flight; the cloud's URL) and, on the leaderboard screen, `leaderboard` (the rows shown).
void addOnlineState(ScriptDriver& driver, const eng::HttpClient& http, std::string cloudUrl);

}  // namespace app
