// The web page's files (style, script, art, string tables), embedded in the program.
#pragma once

#include <span>
#include <string_view>

namespace cloud::web {

struct File {
    std::string_view name;  // "board.css", "en.json", ...
    std::string_view bytes;
};

std::span<const File> files();

}  // namespace cloud::web
