#pragma once

#include "app/script_driver.h"

namespace eng {
class Input;
}

namespace app {

// The driver's input, widget and animation commands: key, axis, click, press, release, type
// and anim.
void addInputCommands(ScriptDriver& driver, eng::Engine& engine, eng::Input& input);

}  // namespace app
