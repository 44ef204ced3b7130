// The leaderboard page: the ranked rows as a table, paging links, the find box and the
// language switch, every player-supplied text escaped.
#include "cloud/web_page.h"

#include <cstdlib>
#include <unordered_map>

#include "cloud/web_files.h"

namespace cloud::web {
namespace {

using json = nlohmann::json;

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == text.npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<Language> named(std::string_view tag) {
    // Only the primary subtag counts: `en-GB` is cut to `en`; without a hyphen find gives npos and
    // the whole tag stays.
    const std::string_view primary = tag.substr(0, tag.find('-'));
    if (primary.size() != 2) return std::nullopt;
    // Setting bit 0x20 turns an ASCII capital into its small letter, E (0x45) into e (0x65),
    // without the locale.
    const auto lower = [](char c) { return char(c | 0x20); };
    const char a = lower(primary[0]), b = lower(primary[1]);
    if (a == 'e' && b == 'n') return Language::English;
    if (a == 'a' && b == 'r') return Language::Arabic;
    return std::nullopt;
}

using Table = std::unordered_map<std::string, std::string>;

// Builds one language's strings from the embedded file of that name. An unknown name gives an
// empty table, so that `text` returns bare keys; malformed JSON or an item without key or value
// throws. For a repeated key emplace keeps the first value.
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
    // The closing brace belongs to the mark, so `{page}` cannot match inside `{pages}`. Only the
    // first occurrence is replaced, and a format without the mark returns unchanged.
    std::string mark(1, '{');
    mark.append(name).push_back('}');
    const size_t at = format.find(mark);
    if (at != format.npos) format.replace(at, mark.size(), value);
    return format;
}

// The ampersand is written as an entity because the result goes straight into an href; passing it
// through `escaped` would escape it twice.
std::string link(Language language, std::int64_t offset) {
    return "/leaderboard?lang=" + code(language) + "&amp;offset=" + std::to_string(offset);
}

std::string rowsHtml(const PageView& view) {
    std::string out;
    for (const json& e : view.board.at("entries")) {
        const std::int64_t rank = e.at("rank");
        const std::string id = e.at("playerId");
        const bool found = view.found && *view.found == id;
        out += "<tr";
        if (found) out += " id=\"found\" aria-current=\"true\" data-id=\"" + escaped(id) + "\"";
        if (rank == 1 || found) {
            out += std::string(" class=\"") + (rank == 1 ? "first" : "") +
                   (rank == 1 && found ? " " : "") + (found ? "found" : "") + "\"";
        }
        out += "><td class=\"rank\">";
        if (rank == 1) out += "<img src=\"/web/crown.svg\" alt=\"\" width=\"24\" height=\"20\">";
        out += std::to_string(rank) + "</td><td class=\"name\"><bdi>" +
               escaped(e.at("name").get<std::string>()) + "</bdi></td><td class=\"score\">" +
               std::to_string(e.at("score").get<std::int64_t>()) + "</td></tr>\n";
    }
    return out;
}

std::string pagingHtml(const PageView& view, std::int64_t listed) {
    const Language l = view.language;
    std::string out = "<nav class=\"pages\" aria-label=\"" + escaped(text(l, "web.pages")) + "\">";
    if (view.offset > 0) {
        // An offset smaller than a page would step below zero, so the link stops at the first row.
        out += "<a rel=\"prev\" href=\"" +
               link(l, std::max<std::int64_t>(0, view.offset - kPageRows)) + "\">" +
               escaped(text(l, "web.previous")) + "</a>";
    }
    // There is a next page only if a row lies beyond this one: offset 0 with exactly kPageRows
    // listed gives no link.
    if (view.offset + kPageRows < listed) {
        out += "<a rel=\"next\" href=\"" + link(l, view.offset + kPageRows) + "\">" +
               escaped(text(l, "web.next")) + "</a>";
    }
    return out + "</nav>\n";
}

// The page up to its main part: the head (with `extraHead`), the title band with the game's
// art and the switch to the other language.
std::string top(Language l, std::string_view extraHead) {
    const Language other = l == Language::Arabic ? Language::English : Language::Arabic;
    const auto t = [&](const char* key) { return escaped(text(l, key)); };
    std::string html = "<!doctype html>\n<html lang=\"";
    html += code(l) + "\" dir=\"" + (l == Language::Arabic ? "rtl" : "ltr") + "\">\n<head>\n";
    html +=
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    html += t("title.name") + " · " + t("leaderboard.title") + "</title>\n";
    html += "<meta name=\"description\" content=\"" + t("web.description") + "\">\n";
    html +=
        "<link rel=\"icon\" href=\"/web/fruit.svg\" type=\"image/svg+xml\">\n"
        "<link rel=\"stylesheet\" href=\"/web/board.css\">\n";
    html += extraHead;
    html +=
        "</head>\n<body>\n<header class=\"top\"><img src=\"/web/yumbler.svg\" alt=\"\" "
        "width=\"56\" height=\"56\"><h1>";
    html += t("title.name") + " <span>" + t("leaderboard.title") + "</span></h1>";
    // The switch leads to the first page and drops the search. Its label comes from the other
    // language's table, to suit the readers who need it.
    html += "<a class=\"language\" href=\"" + link(other, 0) + "\" lang=\"" + code(other) +
            "\" hreflang=\"" + code(other) + "\">" + escaped(text(other, "web.language")) +
            "</a></header>\n<main>\n";
    // main, body and html stay open here; `pageHtml` and `busyHtml` close them.
    return html;
}

}  // namespace

Language chooseLanguage(std::string_view lang, std::string_view acceptLanguage) {
    // An explicit choice wins over the header; one that `named` does not know falls through to it.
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
        // Strictly greater: at equal weights the earlier item stays, and q=0 never beats the
        // starting 0. For `fr, ar;q=0.8, en;q=0.5`, fr is unknown, ar sets 0.8 and en fails
        // against it, so Arabic is chosen.
        if (language && weight > bestWeight) best = language, bestWeight = weight;
        if (comma == acceptLanguage.npos) break;
        acceptLanguage.remove_prefix(comma + 1);
    }
    return best.value_or(Language::English);
}

// Both kinds of quote are covered, so the result fits in element text and in quoted attributes.
// Apply it once: a second pass turns `&lt;` into `&amp;lt;`. The bytes of multi-byte UTF-8
// characters pass unchanged.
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
    // Both tables load on the first call, whichever language is asked for; static initialisation
    // does this once even with several threads, and a load that throws is tried again on the next
    // call.
    static const Table english = load("en.json"), arabic = load("ar.json");
    const Table& table = language == Language::Arabic ? arabic : english;
    const auto it = table.find(key);
    // A missing key returns a reference to the argument itself. Called with a literal, that is a
    // temporary which dies at the end of the full expression, so callers must copy or escape the
    // result at once.
    return it == table.end() ? key : it->second;
}

std::string pageHtml(const PageView& view) {
    const Language l = view.language;
    const std::int64_t listed = view.board.at("listed");
    // Rounds up, so one row past a full page opens another page; an empty board still counts as
    // one page.
    const std::int64_t pages = std::max<std::int64_t>(1, (listed + kPageRows - 1) / kPageRows);
    const auto t = [&](const char* key) { return escaped(text(l, key)); };
    std::string html = top(l, "<script src=\"/web/board.js\" defer></script>\n");
    html +=
        "<form class=\"find\" method=\"get\" action=\"/leaderboard\" role=\"search\">"
        "<input type=\"hidden\" name=\"lang\" value=\"" +
        code(l) +
        "\">"
        "<label for=\"name\">" +
        t("web.find") +
        "</label>"
        "<input id=\"name\" name=\"name\" type=\"search\" dir=\"auto\" maxlength=\"64\" "
        "autocomplete=\"off\" value=\"" +
        escaped(view.sought) +
        "\">"
        "<button type=\"submit\">" +
        t("web.findButton") + "</button></form>\n";
    if (!view.sought.empty() && !view.found) {
        html += "<p class=\"note\" role=\"status\">" + t("web.notFound") + "</p>\n";
    }
    // Offset 0 gives page 1, and integer division keeps an offset inside a page on that page.
    // Escaping leaves braces alone, so the marks are still there for `filled`.
    html += "<table id=\"board\" data-offset=\"" + std::to_string(view.offset) + "\" data-rows=\"" +
            std::to_string(kPageRows) + "\">\n<caption>" +
            filled(filled(t("web.page"), "page", std::to_string(view.offset / kPageRows + 1)),
                   "pages", std::to_string(pages)) +
            "</caption>\n<thead><tr><th scope=\"col\">" + t("web.rank") +
            "</th><th scope=\"col\">" + t("web.player") + "</th><th scope=\"col\">" +
            t("web.score") + "</th></tr></thead>\n<tbody>\n" + rowsHtml(view) +
            "</tbody>\n</table>\n";
    if (listed == 0) html += "<p class=\"note\">" + t("web.empty") + "</p>\n";
    html += pagingHtml(view, listed);
    return html + "</main>\n</body>\n</html>\n";
}

std::string busyHtml(Language language) {
    // The page reloads itself after 5 seconds, at the same address, as the refresh names no other.
    return top(language, "<meta http-equiv=\"refresh\" content=\"5\">\n") +
           "<p class=\"note\" role=\"status\">" + escaped(text(language, "web.busy")) +
           "</p>\n</main>\n</body>\n</html>\n";
}

}  // namespace cloud::web
