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

// The bytes of the file `name`; throws when there is none (a file the build left out).
std::string_view fileBytes(std::string_view name);

// The page's stylesheet, which every page carries inline.
inline std::string_view styleSheet() {
    return fileBytes("board.css");
}

}  // namespace cloud::web
