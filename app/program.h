// Running the program once with its options: scripted, headless or in a window.
#pragma once

#include <iosfwd>

#include "app/options.h"

namespace app {

// Runs the program with parsed options; returns the process exit code.
int run(const Options& options, std::istream& scriptInput, std::ostream& out, std::ostream& err);

}  // namespace app
