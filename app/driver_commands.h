#pragma once

#include "app/script_driver.h"

namespace eng {
class Input;
}

namespace app {

// The driver's input, widget and animation commands: key, axis, click, press, release, type
// and anim.
void addInputCommands(ScriptDriver& driver, eng::Engine& engine, eng::Input& input);
// The game's part of `state` (`gm`, `level`) and the `set` command on central-state fields.
void addGameCommands(ScriptDriver& driver);

}  // namespace app
