// The program's entry: the command line read, then one run.
#include <iostream>

#include "app/options.h"
#include "app/program.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options = app::parseOptions({argv + 1, argv + argc}, error);
    if (!options) {
        std::cerr << "yumbler: " << error << " (see --help)\n";
        return 2;
    }
    return app::run(*options, std::cin, std::cout, std::cerr);
}
