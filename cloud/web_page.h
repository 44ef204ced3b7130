// The leaderboard as a web page: the language a browser gets, the page's texts from the game's
// string tables, and the HTML of one page of the ranked board.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace cloud::web {

enum class Language { English, Arabic };

// The language of `lang` (from the query) when it names one the game speaks, else the one the
// browser's Accept-Language likes best, else English.
Language chooseLanguage(std::string_view lang, std::string_view acceptLanguage);

// `text` safe inside HTML text and quoted attributes.
std::string escaped(std::string_view text);

// The text under `key` in the game's string table of `language`; the key itself when missing.
const std::string& text(Language language, const std::string& key);

// Rows a page shows.
constexpr std::int64_t kPageRows = 50;

struct PageView {
    Language language = Language::English;
    nlohmann::json board;              // {"entries", "listed"} from the ranked board
    std::int64_t offset = 0;           // of the first row shown
    std::string sought;                // the name asked for, empty when none
    std::optional<std::string> found;  // the user id of the player found
};

// The whole HTML of one page.
std::string pageHtml(const PageView& view);

// A page that says the board cannot be read now, and loads itself again in a few seconds.
std::string busyHtml(Language language);

}  // namespace cloud::web
