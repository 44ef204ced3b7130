#pragma once

#include "app/script_driver.h"

namespace eng {
class Input;
}

namespace app {

// The driver's input and widget commands: key, axis, click, press, release and type.
void addInputCommands(ScriptDriver& driver, eng::Engine& engine, eng::Input& input);

}  // namespace app
