// The leaderboard page: the ranked rows as a table, paging links, the find box and the
// language switch, every player-supplied text escaped.
#include "cloud/web_page.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "cloud/crypto.h"
#include "cloud/failure.h"
#include "cloud/text.h"
#include "cloud/web_answer.h"
#include "cloud/web_files.h"

namespace cloud::web {
namespace {

using json = nlohmann::json;

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    // A blank text has no first position, and substr(npos) would throw.
    if (first == text.npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only the part before the first '-' counts: "ar-EG" is Arabic and "en-US" English, while "eng",
// "*" and an empty tag name no language.
std::optional<Language> named(std::string_view tag) {
    const std::string_view primary = tag.substr(0, tag.find('-'));
    if (primary.size() != 2) return std::nullopt;
    // Setting bit 0x20 lowers an ASCII capital ('E' 0x45 becomes 'e' 0x65). It changes other
    // characters too, but only 'E' and 'e' end up as 'e', and likewise for the other three letters
    // compared.
    const auto lower = [](char c) { return char(c | 0x20); };
    const char a = lower(primary[0]), b = lower(primary[1]);
    if (a == 'e' && b == 'n') return Language::English;
    if (a == 'a' && b == 'r') return Language::Arabic;
    return std::nullopt;
}

using Table = std::unordered_map<std::string, std::string>;

// A file that is not there leaves the table empty, and text() then falls back to its keys; a file
// without "items", or with broken JSON, throws. Of two items with one key the first stays.
Table load(std::string_view fileName) {
    Table table;
    for (const File& f : files()) {
        if (f.name != fileName) continue;
        const json items = json::parse(f.bytes).at("items");
        for (const json& item : items) table.emplace(item.at("key"), item.at("value"));
    }
    return table;
}

std::string code(Language language) {
    return language == Language::Arabic ? "ar" : "en";
}

// `format` with "{name}" replaced by `value` (already escaped).
std::string filled(std::string format, std::string_view name, const std::string& value) {
    // The closing brace is part of the mark, so "page" does not match inside "{pages}". Only the
    // first occurrence is replaced, and a format without the mark comes back as it was.
    std::string mark(1, '{');
    mark.append(name).push_back('}');
    const size_t at = format.find(mark);
    if (at != format.npos) format.replace(at, mark.size(), value);
    return format;
}

// `value` as it stands in a URL's query: letters, digits and "-._~" stay, all else is %XX.
std::string encoded(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 127 too:
        // "é" in UTF-8 becomes "%C3%A9".
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// The address of a page of `a` in `language`, `place` ("offset=50") last; not yet escaped.
std::string link(const Address& a, Language language, std::string_view place) {
    // The language always comes first, so whatever follows can start with "&". The place is
    // appended as it is: a caller with free text in it, such as a player's id, has to encode it
    // first.
    std::string out = "/leaderboard?lang=" + code(language);
    const auto keep = [&](std::string_view name, const std::string& value) {
        if (value.empty()) return;
        out.append("&").append(name).append("=").append(encoded(value));
    };
    keep("period", a.period);
    keep("at", a.at);
    keep("name", a.sought);
    keep("player", a.player);
    keep("me", a.me);
    if (!place.empty()) out.append("&").append(place);
    return out;
}

// The place `a` asked for, as its query gave it ("rank=75"), empty for none.
std::string placeOf(const Address& a) {
    // The same order of precedence as in Site::view, so the link names the place that the view
    // would have used.
    if (a.rank) return "rank=" + std::to_string(*a.rank);
    if (a.last) return "page=last";
    if (a.page) return "page=" + std::to_string(*a.page);
    if (a.offset) return "offset=" + std::to_string(*a.offset);
    return {};
}

// The board's own part of a query: its period and moment, when the address names them.
std::string boardQuery(const Address& a) {
    std::string out;
    if (!a.period.empty()) out += "&period=" + encoded(a.period);
    if (!a.at.empty()) out += "&at=" + encoded(a.at);
    return out;
}

std::string offsetLink(const Address& a, std::int64_t offset) {
    // The link still carries the picked player, but view() looks at an offset before it looks at
    // the marked player, so the offset decides the page.
    return escaped(link(a, a.language, "offset=" + std::to_string(offset)));
}

// The fields of a form that keep `a` but its place (and the field the form asks for).
std::string keptFields(const Address& a, bool keepName) {
    // A GET form replaces the query of its action with its own fields, so what should outlast the
    // submit travels as hidden inputs. The picked player is not among them: a new search or jump
    // lets go of that row.
    std::string out = "<input type=\"hidden\" name=\"lang\" value=\"" + code(a.language) + "\">";
    const auto keep = [&](const char* name, const std::string& value) {
        if (value.empty()) return;
        out += std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" +
               escaped(value) + "\">";
    };
    keep("period", a.period);
    keep("at", a.at);
    if (keepName) keep("name", a.sought);
    keep("me", a.me);
    return out;
}

Row rowFrom(const json& entry) {
    return {entry.at("rank"), entry.at("playerId"), entry.at("name"), entry.at("score")};
}

struct RowLook {
    bool marked = false;  // brought into view
    bool you = false;     // the player who opened the page
    std::string href;     // the name links here when set (escaped)
};

std::string rowHtml(Language l, const Row& r, const RowLook& look) {
    std::string out = "<tr";
    // Links that end in "#found" land on this id, so one row of a page at most may carry it.
    // pageHtml marks rows of the board only; the search results and the footer row leave `marked`
    // false.
    if (look.marked) out += " id=\"found\" tabindex=\"-1\" aria-current=\"true\"";
    out += " data-id=\"" + escaped(r.userId) + "\"";
    // A space goes in only when a class is already there: the player's own row at rank 1, marked,
    // gets "first found me".
    std::string classes = r.rank == 1 ? "first" : "";
    if (look.marked) classes += classes.empty() ? "found" : " found";
    if (look.you) classes += classes.empty() ? "me" : " me";
    if (!classes.empty()) out += " class=\"" + classes + "\"";
    out += "><td class=\"rank\">";
    if (r.rank == 1) {
        out += "<img src=\"" + filePath("crown.svg") + "\" alt=\"\" width=\"24\" height=\"20\">";
    }
    out += std::to_string(r.rank) + "</td><td class=\"name\">";
    // The bdi element isolates the name's direction, so an Arabic name in an English row, or the
    // reverse, does not reorder the text around it.
    const std::string name = "<bdi>" + escaped(r.name) + "</bdi>";
    out += look.href.empty() ? name : "<a href=\"" + look.href + "\">" + name + "</a>";
    if (look.you) out += " <span class=\"tag\">" + escaped(text(l, "web.you")) + "</span>";
    return out + "</td><td class=\"score\">" + std::to_string(r.score) + "</td></tr>\n";
}

std::string headRow(Language l) {
    const auto t = [&](const char* key) { return escaped(text(l, key)); };
    return "<thead><tr><th scope=\"col\">" + t("web.rank") + "</th><th scope=\"col\">" +
           t("web.player") + "</th><th scope=\"col\">" + t("web.score") + "</th></tr></thead>\n";
}

std::int64_t pagesOf(std::int64_t listed) {
    // Rounds up, and an empty board still has one page, so the last offset is never negative. With
    // 50 rows a page, 100 listed would give 2 pages and 101 would give 3.
    return std::max<std::int64_t>(1, (listed + kPageRows - 1) / kPageRows);
}

std::string pageCount(Language l, std::int64_t offset, std::int64_t listed) {
    // The pattern is escaped before it is filled, which leaves its braces alone; the values put in
    // are plain numbers and need no escaping.
    return filled(
        filled(escaped(text(l, "web.page")), "page", std::to_string(offset / kPageRows + 1)),
        "pages", std::to_string(pagesOf(listed)));
}

std::string findHtml(const Address& a) {
    const auto t = [&](const char* key) { return escaped(text(a.language, key)); };
    // The name is left out of the kept fields because the visible input sends it; with both, the
    // query would hold two values for "name".
    return "<form class=\"find\" method=\"get\" action=\"/leaderboard\" role=\"search\">" +
           keptFields(a, false) + "<label for=\"name\">" + t("web.find") +
           "</label><input id=\"name\" name=\"name\" type=\"search\" dir=\"auto\" "
           "maxlength=\"64\" autocomplete=\"off\" value=\"" +
           escaped(a.sought) + "\"><button type=\"submit\">" + t("web.findButton") +
           "</button></form>\n";
}

// The players the name found, each with their rank and a link to their row.
std::string foundHtml(const PageView& view) {
    const Address& a = view.address;
    const Language l = a.language;
    if (view.found.empty()) {
        return "<p class=\"note\" role=\"status\">" + escaped(text(l, "web.notFound")) + "</p>\n";
    }
    // The links below add their own "player=", so the one picked earlier is cleared to keep it
    // from appearing twice. The sought name stays, and with it the list of results on the next
    // page.
    Address picking = a;
    picking.player.clear();
    std::string out =
        "<section class=\"results\" aria-labelledby=\"results-title\"><h2 id=\"results-title\">" +
        escaped(text(l, "web.found")) + "</h2>\n<table>" + headRow(l) + "<tbody>\n";
    for (const Row& r : view.found) {
        RowLook look;
        look.you = r.userId == a.me;
        // The fragment is added after the whole query and before escaping. On the page it leads
        // to, the picked player beats the first one found as the marked row, and "#found" scrolls
        // there.
        look.href = escaped(link(picking, l, "player=" + encoded(r.userId)) + "#found");
        out += rowHtml(l, r, look);
    }
    return out + "</tbody></table></section>\n";
}

// First, previous, the page number asked for, next and last; those that lead nowhere hidden.
std::string pagingHtml(const PageView& view, std::int64_t listed) {
    const Address& a = view.address;
    const Language l = a.language;
    const auto t = [&](const char* key) { return escaped(text(l, key)); };
    // The offset of the last page's first row: with 50 rows a page and 120 listed, (3 - 1) * 50 =
    // 100. For an empty board it is 0, so `back` and `on` are both false on its only page.
    const std::int64_t lastOffset = (pagesOf(listed) - 1) * kPageRows;
    const bool back = view.offset > 0, on = view.offset < lastOffset;
    const auto go = [&](const char* which, const char* rel, bool shown, std::int64_t offset,
                        const char* key) {
        std::string out = std::string("<a data-go=\"") + which + "\"";
        if (*rel) out += std::string(" rel=\"") + rel + "\"";
        out += " href=\"" + offsetLink(a, offset) + "\"";
        if (!shown) out += " hidden";
        return out + ">" + t(key) + "</a>";
    };
    std::string out = "<nav class=\"pages\" aria-label=\"" + t("web.pages") + "\">";
    out += go("first", "", back, 0, "web.first");
    // Held at 0 here, and at lastOffset for the next page below, so that even a hidden link has an
    // address inside the board.
    out += go("prev", "prev", back, std::max<std::int64_t>(0, view.offset - kPageRows),
              "web.previous");
    out += "<form class=\"jump\" method=\"get\" action=\"/leaderboard\">" + keptFields(a, true) +
           "<label for=\"page\">" + t("web.goPage") +
           "</label><input id=\"page\" name=\"page\" type=\"number\" inputmode=\"numeric\" "
           "min=\"1\" max=\"" +
           std::to_string(pagesOf(listed)) + "\" value=\"" +
           std::to_string(view.offset / kPageRows + 1) + "\" required><button type=\"submit\">" +
           t("web.go") + "</button></form>";
    out += go("next", "next", on, std::min(lastOffset, view.offset + kPageRows), "web.next");
    out += go("last", "", on, lastOffset, "web.last");
    // The field has no upper limit: view() brings a rank past the end to the last page and marks
    // the last row there.
    out += "</nav>\n<form class=\"jump\" method=\"get\" action=\"/leaderboard\">" +
           keptFields(a, true) + "<label for=\"rank\">" + t("web.goRank") +
           "</label><input id=\"rank\" name=\"rank\" type=\"number\" inputmode=\"numeric\" "
           "min=\"1\" required><button type=\"submit\">" +
           t("web.go") + "</button></form>\n";
    return out;
}

// The page up to its main part: the head, the title band with the game's
// art and the switch to the other language, which keeps the page's place.
std::string top(const Address& a, std::string_view place) {
    const Language l = a.language;
    const Language other = l == Language::Arabic ? Language::English : Language::Arabic;
    const auto t = [&](const char* key) { return escaped(text(l, key)); };
    std::string html = "<!doctype html>\n<html lang=\"";
    html += code(l) + "\" dir=\"" + (l == Language::Arabic ? "rtl" : "ltr") + "\">\n<head>\n";
    html +=
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    html += t("title.name") + " · " + t("leaderboard.title") + "</title>\n";
    html += "<meta name=\"description\" content=\"" + t("web.description") + "\">\n";
    html += "<link rel=\"icon\" href=\"" + filePath("fruit.svg") + "\" type=\"image/svg+xml\">\n";
    // Written as it is, not escaped: the policy in web_answer.cpp allows this style by the hash of
    // styleSheet()'s bytes, so nothing may be added between the tags.
    html += "<style>" + std::string(styleSheet()) + "</style>\n";
    html += "<script src=\"" + filePath("board.js") + "\" defer></script>\n";
    html += "</head>\n<body>\n<header class=\"top\"><img src=\"" + filePath("yumbler.svg") +
            "\" alt=\"\" width=\"56\" height=\"56\"><h1>";
    html += t("title.name") + " <span>" + t("leaderboard.title") + "</span></h1>";
    // The label is taken from the other language's table, for readers who cannot read the current
    // page, and `lang` tells the browser so.
    html += "<a class=\"language\" href=\"" + escaped(link(a, other, place)) + "\" lang=\"" +
            code(other) + "\" hreflang=\"" + code(other) + "\">" +
            escaped(text(other, "web.language")) + "</a></header>\n<main>\n";
    return html;
}

// Closes the elements that top() leaves open, so each page built here starts with top() and ends
// with this.
constexpr std::string_view kEnd = "</main>\n</body>\n</html>\n";

// A whole number in the query, cut to a trillion either way; nothing when absent.
std::optional<std::int64_t> number(std::string_view query, std::string_view name) {
    constexpr std::int64_t kMost = 1'000'000'000'000;
    const std::string t = queryValue(query, name);
    if (t.empty()) return std::nullopt;
    const bool negative = t[0] == '-';
    std::int64_t n = 0;
    // Catches a lone "-", which has no digits for the loop to reject. An empty value has already
    // returned above.
    if (t.size() == size_t(negative)) throw Failure(400, std::string(name) + " is not a number");
    for (size_t i = negative; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') throw Failure(400, std::string(name) + " is not a number");
        // Cutting at every digit keeps n * 10 far below the limit of 64 bits, however many digits
        // the address holds: 99999999999999 comes out as a trillion.
        n = std::min(kMost, n * 10 + (t[i] - '0'));
    }
    return negative ? -n : n;
}

// A text in the query of at most `most` bytes.
std::string bounded(std::string value, std::size_t most) {
    // Counted in bytes, not characters, and refused rather than shortened, so that a cut name or
    // id is not looked up as if it were the one asked for.
    if (value.size() > most) throw Failure(400, "a value of the address is too long");
    return value;
}

// The files served under hashed names, by address.
const std::unordered_map<std::string, const File*>& served() {
    static const auto kServed = [] {
        std::unordered_map<std::string, const File*> map;
        // By reference, since the map keeps the address of each File and a copy would be gone
        // after the loop. Stylesheet and string tables get no address: the page carries the first
        // inline, and text() reads the others.
        for (const File& f : files()) {
            if (f.name.ends_with(".js") || f.name.ends_with(".svg"))
                map.emplace(filePath(f.name), &f);
        }
        return map;
    }();
    return kServed;
}

Answer htmlAnswer(const Request& request, int status, std::string html, bool languageAsked,
                  std::string_view caching) {
    // the language is in the query, or it came from Accept-Language
    const std::string_view vary =
        languageAsked ? "Accept-Encoding" : "Accept-Encoding, Accept-Language";
    Request asked = request;
    // An error page must keep its body: with the validator left in, browserAnswer could answer 304
    // with nothing in it, and the status set below would then stand on an empty page. A 200 is not
    // written back afterwards, since it may have become a 304.
    if (status != 200) asked.ifNoneMatch = {};
    Answer answer =
        browserAnswer(asked, std::move(html), "text/html; charset=utf-8", caching, vary);
    if (status != 200) answer.status = status;
    return answer;
}
}  // namespace

Language chooseLanguage(std::string_view lang, std::string_view acceptLanguage) {
    // A language named in the address beats the header; one that is not known falls through to it.
    if (const std::optional<Language> asked = named(lang)) return *asked;
    std::optional<Language> best;
    double bestWeight = 0;
    while (!acceptLanguage.empty()) {
        const size_t comma = acceptLanguage.find(',');
        const std::string_view item = trimmed(acceptLanguage.substr(0, comma));
        const size_t semi = item.find(';');
        double weight = 1;
        if (semi != item.npos) {
            const size_t q = item.find("q=", semi);
            if (q != item.npos)
                weight = std::strtod(std::string(item.substr(q + 2)).c_str(), nullptr);
        }
        const std::optional<Language> language = named(trimmed(item.substr(0, semi)));
        // Strictly greater, so of equal weights the first listed wins, and a weight of 0 never
        // does. "ar;q=0.8, en;q=0.9" gives English and "fr, ar;q=0.5" Arabic; with neither named,
        // English is the answer.
        if (language && weight > bestWeight) best = language, bestWeight = weight;
        if (comma == acceptLanguage.npos) break;
        acceptLanguage.remove_prefix(comma + 1);
    }
    return best.value_or(Language::English);
}

// Covers both kinds of quote, so the result fits in an attribute as well as between tags. Escape a
// text once only: a second pass turns "&amp;" into "&amp;amp;".
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

const std::string& text(Language language, const std::string& key) {
    // Both tables are loaded on the first call and kept. A key without an entry comes back itself,
    // as a reference to the caller's argument; for a literal key that is a temporary, so use the
    // result within the same expression, as the callers here do.
    static const Table english = load("en.json"), arabic = load("ar.json");
    const Table& table = language == Language::Arabic ? arabic : english;
    const auto it = table.find(key);
    return it == table.end() ? key : it->second;
}

std::string_view fileBytes(std::string_view name) {
    for (const File& f : files()) {
        if (f.name == name) return f.bytes;
    }
    throw std::logic_error("the page's file " + std::string(name) + " was not built in");
}

const std::string& filePath(std::string_view name) {
    static const auto kPaths = [] {
        std::unordered_map<std::string_view, std::string> paths;
        for (const File& f : files()) {
            // The name is split at its last dot to put ten digits of the content's hash before the
            // extension: "board.js" becomes "/web/board.", the digits and ".js". New content thus
            // gets a new address, which is what lets Site::file allow caching for a year. A name
            // without a dot would make substr throw.
            const size_t dot = f.name.rfind('.');
            paths.emplace(f.name, "/web/" + std::string(f.name.substr(0, dot)) + "." +
                                      sha256Hex(f.bytes).substr(0, 10) +
                                      std::string(f.name.substr(dot)));
        }
        return paths;
    }();
    return kPaths.at(name);
}

Address readAddress(std::string_view query, std::string_view acceptLanguage) {
    Address a;
    const std::string lang = queryValue(query, "lang");
    a.languageAsked = named(lang).has_value();
    a.language = chooseLanguage(lang, acceptLanguage);
    // The limit is in bytes: the find box takes 64 characters, and UTF-8 needs at most four bytes
    // for each.
    a.sought = bounded(formValue(query, "name"), 64 * 4);
    a.player = bounded(queryValue(query, "player"), 128);
    a.me = bounded(queryValue(query, "me"), 128);
    a.period = bounded(queryValue(query, "period"), 16);
    a.at = bounded(queryValue(query, "at"), 32);
    a.rank = number(query, "rank");
    a.last = queryValue(query, "page") == "last";
    // number() would refuse the word "last", so the page is read as a number only when it is
    // something else.
    if (!a.last) a.page = number(query, "page");
    a.offset = number(query, "offset");
    return a;
}

std::string pageHtml(const PageView& view) {
    const Address& a = view.address;
    const Language l = a.language;
    const std::int64_t listed = view.board.at("listed");
    const auto t = [&](const char* key) { return escaped(text(l, key)); };
    // The offset that view() settled on, not the place the address asked for, so the language
    // switch stays on this page even when a name or a rank led here.
    const std::string place = "offset=" + std::to_string(view.offset);
    std::string html = top(a, place);
    html += findHtml(a);
    if (!a.sought.empty()) html += foundHtml(view);
    html += "<p id=\"stale\" class=\"note\" role=\"status\" hidden>" + t("web.stale") + "</p>\n";
    // The values of data-link and data-poll both end in "offset=", so an offset appended to either
    // completes it; a parameter added to them has to go before that. data-count holds the pattern
    // with its marks not yet filled in.
    html += "<table id=\"board\" data-offset=\"" + std::to_string(view.offset) + "\" data-rows=\"" +
            std::to_string(kPageRows) + "\" data-listed=\"" + std::to_string(listed) +
            "\" data-link=\"" + escaped(link(a, l, "offset=")) + "\" data-count=\"" +
            t("web.page") + "\" data-you=\"" + t("web.you") + "\" data-crown=\"" +
            filePath("crown.svg") + "\" data-poll=\"" +
            escaped("/games/v1/leaderboard?limit=" + std::to_string(kPageRows) + boardQuery(a) +
                    "&offset=") +
            "\"";
    // view() fills in the marked player or, for a rank, the marked place, but not both.
    if (!view.marked.empty()) html += " data-marked=\"" + escaped(view.marked) + "\"";
    if (view.markedAt >= 0) html += " data-marked-at=\"" + std::to_string(view.markedAt) + "\"";
    if (!a.me.empty()) html += " data-me=\"" + escaped(a.me) + "\"";
    html += ">\n<caption>" + pageCount(l, view.offset, listed) + "</caption>\n" + headRow(l) +
            "<tbody>\n";
    bool meShown = false;
    // The place of each row in the whole list, counted from 0: on a page that starts at 50, the
    // third row is at 52. A rank asked for is matched by this place and not by the row's own rank,
    // so equal ranks could not mark two rows.
    std::int64_t at = view.offset;
    for (const json& e : view.board.at("entries")) {
        const Row r = rowFrom(e);
        RowLook look;
        look.you = !a.me.empty() && r.userId == a.me;
        look.marked = view.markedAt >= 0 ? at == view.markedAt : r.userId == view.marked;
        meShown = meShown || look.you;
        html += rowHtml(l, r, look);
        ++at;
    }
    html += "</tbody>\n";
    // The player's own row is added at the foot only when the rows above did not include it.
    if (view.me && !meShown) {
        RowLook look;
        look.you = true;
        Address own = a;
        // With no picked player, no sought name and no place in the link, view() falls back to
        // `me`, so it opens the page that holds the player's own row.
        own.player.clear();
        own.sought.clear();
        look.href = escaped(link(own, l, "") + "#found");
        html += "<tfoot>" + rowHtml(l, *view.me, look) + "</tfoot>\n";
    }
    html += "</table>\n<p id=\"empty\" class=\"note\"";
    if (listed > 0) html += " hidden";
    html += ">" + t("web.empty") + "</p>\n";
    html += pagingHtml(view, listed);
    return html + std::string(kEnd);
}

std::string busyHtml(const Address& a) {
    const auto t = [&](const char* key) { return escaped(text(a.language, key)); };
    // Taken from the address alone, since there is no board to give an offset here; the retry link
    // and the language switch ask for the same place again.
    const std::string place = placeOf(a);
    return top(a, place) + "<p id=\"busy\" class=\"note\" role=\"status\">" + t("web.busy") +
           "</p>\n<p><a href=\"" + escaped(link(a, a.language, place)) + "\">" + t("web.retry") +
           "</a></p>\n" + std::string(kEnd);
}

std::string badAddressHtml(Language language) {
    // A fresh address: nothing of the refused query is repeated in the page, and its links lead to
    // the start of the board.
    Address a;
    a.language = language;
    const auto t = [&](const char* key) { return escaped(text(language, key)); };
    return top(a, "") + "<p class=\"note\" role=\"alert\">" + t("web.badAddress") +
           "</p>\n<p><a href=\"" + escaped(link(a, language, "")) + "\">" + t("web.first") +
           "</a></p>\n" + std::string(kEnd);
}

std::optional<Row> Site::rowOf(const std::string& userId) {
    const std::optional<std::int64_t> place = accounts_.listedPlace(userId);
    if (!place) return std::nullopt;
    // the place is the player's own once the board has loaded; before, it counts only the
    // higher scores, and a player who tied with others stands among the first page of them
    for (const std::int64_t rows : {std::int64_t(1), Leaderboard::kMaxLimit}) {
        const json board = accounts_.leaderboard(*place, rows, "");
        for (const json& entry : board.at("entries")) {
            if (entry.at("playerId") == userId) return rowFrom(entry);
        }
    }
    return std::nullopt;
}

PageView Site::view(const Address& a) {
    // Every namesake is shown, up to a hundred; of the names that only start the same, or
    // have a word that does, twenty: a longer name tells the rest apart.
    constexpr std::size_t kNamesakes = 100, kOthers = 20;
    PageView v;
    v.address = a;
    if (!a.sought.empty()) {
        std::vector<std::pair<NameIndex::Kind, Row>> found;
        std::size_t others = 0;
        for (const NameIndex::Match& m : names_.find(a.sought, kNamesakes)) {
            // Ends the whole search at the 21st match that is not a whole name, so it relies on
            // find() giving the whole names first. A match counts here even when rowOf() then
            // finds no row for it.
            if (m.kind != NameIndex::Kind::Whole && ++others > kOthers) break;
            if (std::optional<Row> r = rowOf(m.userId)) found.emplace_back(m.kind, std::move(*r));
        }
        // By kind, in the order the enum declares them, then by rank; being stable, it leaves
        // equal ranks in the order find() gave. The first one becomes the marked row when no
        // player was picked.
        std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first < y.first : x.second.rank < y.second.rank;
        });
        for (auto& [kind, row] : found) v.found.push_back(std::move(row));
    }
    if (!a.me.empty()) v.me = rowOf(a.me);
    const std::string marked = !a.player.empty()  ? a.player
                               : !v.found.empty() ? v.found.front().userId
                                                  : a.me;
    std::int64_t at = 0;
    // A place asked for outright beats the marked player, who decides the page only when there is
    // none. Ranks and pages count from 1 and places from 0, hence the - 1.
    if (a.rank) {
        at = *a.rank - 1;
    } else if (a.last) {
        // The largest value stands for "past the end"; the limits below bring it back to the last
        // page.
        at = std::numeric_limits<std::int64_t>::max();
    } else if (a.page) {
        at = (std::clamp<std::int64_t>(*a.page, 1, 1'000'000'000'000) - 1) * kPageRows;
    } else if (a.offset) {
        at = *a.offset;
    } else if (!marked.empty()) {
        // A player who is not listed opens the first page.
        at = accounts_.listedPlace(marked).value_or(0);
    }
    // an address outside the board gets its nearest page
    at = std::max<std::int64_t>(0, at);
    // Whole division drops the remainder, so the page starts at a multiple of its rows: with 50 a
    // page, place 120 would give 100.
    v.offset = std::min(at, kMaxLeaderboardOffset) / kPageRows * kPageRows;
    v.board = accounts_.leaderboard(v.offset, kPageRows, "");
    const std::int64_t listed = v.board.at("listed");
    const std::int64_t lastOffset = (pagesOf(listed) - 1) * kPageRows;
    // The length of the list is known only from the board just read, so an offset past the end
    // costs a second read.
    if (v.offset > lastOffset) {
        v.offset = lastOffset;
        v.board = accounts_.leaderboard(v.offset, kPageRows, "");
    }
    if (a.rank) {
        // A rank past the end marks the last row: rank 500 of 120 listed gives place 119. The
        // marked player stays empty in this case.
        v.markedAt = std::min(at, std::max<std::int64_t>(0, listed - 1));
    } else {
        v.marked = marked;
    }
    return v;
}

Answer Site::page(const Request& request) {
    Address a;
    try {
        a = readAddress(request.query, request.acceptLanguage);
    } catch (const Failure&) {
        // in the language asked for, when that much of the address reads
        std::string lang;
        // The language may be the very part that cannot be read. It then stays empty, and
        // Accept-Language decides.
        try {
            lang = queryValue(request.query, "lang");
        } catch (const Failure&) {
        }
        return htmlAnswer(request, 400,
                          badAddressHtml(chooseLanguage(lang, request.acceptLanguage)), false,
                          "no-store");
    }
    try {
        // "no-cache" lets the browser keep the page but makes it ask each time, so a board that
        // has not changed costs a 304.
        return htmlAnswer(request, 200, pageHtml(view(a)), a.languageAsked, "no-cache");
    } catch (const StoreUnavailable&) {
        // the board is loading or the store is away: a page that tries again by itself
        Answer busy = htmlAnswer(request, 503, busyHtml(a), a.languageAsked, "no-store");
        busy.headers.emplace_back("Retry-After", "5");
        return busy;
    }
}

bool Site::isFile(std::string_view path) {
    return served().contains(std::string(path));
}

std::optional<Answer> Site::file(const Request& request) {
    const auto found = served().find(std::string(request.path));
    // The hash is part of the key, so an address with the hash of other content finds nothing.
    if (found == served().end()) return std::nullopt;
    const std::string_view name = found->second->name;
    // served() holds only scripts and SVG images, so whatever is not a script is an image.
    const std::string_view type =
        name.ends_with(".js") ? "text/javascript; charset=utf-8" : "image/svg+xml";
    return browserAnswer(request, std::string(found->second->bytes), type,
                         "public, max-age=31536000, immutable", "Accept-Encoding");
}

}  // namespace cloud::web
