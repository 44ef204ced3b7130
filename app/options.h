// The command line: the program's options, reading them, and the help text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    bool windowed = false;  // a window even while a script drives the game
    std::string script;     // a file, or "-" for standard input
    std::string dataDir;    // empty: the user's data folder
    std::string assetsDir;  // empty: share/yumbler beside the program's own folder
    uint64_t seed = 0;
    bool seeded = false;
    std::string scene;  // empty: build index 0
    std::string replay;  // a replay file to watch, or with --headless to check
    bool autoplay = false;  // a bot plays
    bool dev = false;       // developer keys (A and D change the form)
    std::string cloudUrl;     // a running cloud instead of the embedded one
    std::string databaseUrl;  // the database root alone
    std::string cloudCa;      // certificate authorities for an https cloud; empty: the system's
    bool offline = false;     // no cloud, no network
    bool help = false;
    bool version = false;
};

// Reads the command line; on a mistake returns nothing and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

const char* helpText();
// "yumbler 0.1.0": the project's version.
std::string versionText();

}  // namespace app
