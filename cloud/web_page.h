// The leaderboard as a web page: the language a browser gets, the page's texts from the game's
// string tables, what a page's address asks for, and the HTML of one page of the ranked board.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/accounts.h"
#include "cloud/name_index.h"
#include "cloud/router.h"

namespace cloud::web {

enum class Language { English, Arabic };

// The language of `lang` (from the query) when it names one the game speaks, else the one the
// browser's Accept-Language likes best, else English.
Language chooseLanguage(std::string_view lang, std::string_view acceptLanguage);

// `text` safe inside HTML text and quoted attributes.
std::string escaped(std::string_view text);

// The text under `key` in the game's string table of `language`; the key itself when missing.
const std::string& text(Language language, const std::string& key);

// The address a file of the page is served at: its name with a hash of its bytes in it
// ("/web/board.3f9a0c12de.js"), so that a new build's files never meet an old page's cache.
const std::string& filePath(std::string_view name);

// Rows a page shows.
constexpr std::int64_t kPageRows = 50;

// What a page's address asks for. Every link of a page keeps all of it but the place.
struct Address {
    Language language = Language::English;
    bool languageAsked = false;  // by `lang`, not by the browser
    // Where the rows start, the first that is set: a rank, a page number (or the last page),
    // a listed position; else the player found, else the player's own row, else the top.
    std::optional<std::int64_t> rank, page, offset;
    bool last = false;
    std::string sought;  // name=, the name asked for
    std::string player;  // player=, a player picked from what was found
    std::string me;      // me=, the player who opened the page from the game
    // The board's period and its moment, passed on as they came.
    std::string period, at;
};

// The address in `query`; Failure 400 when a number or a text in it is not one.
Address readAddress(std::string_view query, std::string_view acceptLanguage);

// A row of the board as the games service gives it.
struct Row {
    std::int64_t rank = 0;
    std::string userId, name;
    std::int64_t score = 0;
};

struct PageView {
    Address address;
    nlohmann::json board;        // {"entries", "listed"} from the ranked board
    std::int64_t offset = 0;     // of the first row shown
    std::string marked;          // the user id of the row brought into view
    std::int64_t markedAt = -1;  // or its listed position (a rank jumped to)
    std::vector<Row> found;      // the players the name found, the closest first
    std::optional<Row> me;       // the player's own row, pinned while paging elsewhere
};

// The whole HTML of one page.
std::string pageHtml(const PageView& view);

// A page that says the board cannot be read now, and tries again by itself.
std::string busyHtml(const Address& address);

// A page that says the address names no page of the board, with a way to the top.
std::string badAddressHtml(Language language);

// The leaderboard's web page and its files, for the router.
class Site {
  public:
    Site(Accounts& accounts, Store& store) : accounts_(accounts), names_(store) {}

    // GET / and /leaderboard: a page of the board, always HTML.
    Answer page(const Request& request);
    // GET of one of the page's files; nothing when `path` names none.
    static std::optional<Answer> file(const Request& request);
    static bool isFile(std::string_view path);

  private:
    PageView view(const Address& address);
    std::optional<Row> rowOf(const std::string& userId);

    Accounts& accounts_;
    NameIndex names_;
};

}  // namespace cloud::web
