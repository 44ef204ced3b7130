// The leaderboard's web page without a browser: the escaper, the language a browser gets, the
// validators and compression, and the page's rows from a seeded store.
#include <gtest/gtest.h>
#include <zlib.h>

#include "cloud/router.h"
#include "cloud/web_answer.h"
#include "cloud/web_files.h"
#include "cloud/web_page.h"
#include "cloud_fixture.h"

using json = nlohmann::json;

namespace cloudtest {
namespace {

using cloud::web::Language;

// Text is escaped once, blindly: an entity already in the input is not recognised, so "&amp;"
// becomes "&amp;amp;" and a browser shows exactly what was typed. Both quote signs are replaced
// too, so the result fits inside an attribute as well as between tags.
TEST(WebPage, EscapesEveryCharacterThatCanEndTextOrAnAttribute) {
    EXPECT_EQ(cloud::web::escaped("<img src=x onerror=\"a('b')\">&amp;"),
              "&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&amp;amp;");
    // Only characters of markup are replaced. Arabic letters and the direction override U+202E
    // come through byte for byte.
    EXPECT_EQ(cloud::web::escaped("ليلى \u202e Bob"), "ليلى \u202e Bob");
}

// A supported lang in the query wins whatever the browser asks for, and an unsupported one such as
// "fr" falls through to the Accept-Language list. There the highest weight among the supported
// languages decides: in "fr, ar;q=0.5, en;q=0.4" fr is passed over and ar beats en. "ar-EG" counts
// as Arabic by its first subtag, but "arab" does not, and q=0 rules a language out. English is the
// fallback.
TEST(WebPage, ChoosesTheLanguageFromTheQueryThenTheBrowser) {
    struct Case {
        const char* lang;
        const char* accept;
        Language expected;
    };
    const Case cases[] = {
        {"", "", Language::English},
        {"ar", "", Language::Arabic},
        {"en", "ar", Language::English},
        {"AR", "", Language::Arabic},
        {"fr", "ar-EG,en;q=0.8", Language::Arabic},
        {"", "en-GB,ar;q=0.9", Language::English},
        {"", "fr, ar;q=0.5, en;q=0.4", Language::Arabic},
        {"", "fr,de", Language::English},
        {"", "ar;q=0", Language::English},
        {"", "arab", Language::English},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cloud::web::chooseLanguage(c.lang, c.accept), c.expected)
            << "lang=" << c.lang << " accept=" << c.accept;
    }
}

TEST(WebAnswer, MatchesValidatorsInListsWeakOrStrong) {
    const std::string etag = cloud::web::etagOf("body");
    EXPECT_EQ(etag, cloud::web::etagOf("body"));
    EXPECT_NE(etag, cloud::web::etagOf("body2"));
    // The first argument is what the client sends, the second the current validator. A list
    // matches if one entry does, a W/ prefix is ignored, "*" matches whatever is current, and an
    // empty header matches nothing.
    EXPECT_TRUE(cloud::web::matches(etag, etag));
    EXPECT_TRUE(cloud::web::matches("\"x\", W/" + etag, etag));
    EXPECT_TRUE(cloud::web::matches("*", etag));
    EXPECT_FALSE(cloud::web::matches("", etag));
    EXPECT_FALSE(cloud::web::matches("\"x\"", etag));
}

// The coding's name is compared without regard to case, and a weight of zero refuses it. In "*,
// gzip;q=0.0" the entry naming gzip outweighs the wildcard, so the answer must stay uncompressed.
TEST(WebAnswer, TakesGzipUnlessRefused) {
    EXPECT_TRUE(cloud::web::takesGzip("gzip, deflate, br"));
    EXPECT_TRUE(cloud::web::takesGzip("GZIP;q=0.5"));
    EXPECT_TRUE(cloud::web::takesGzip("*"));
    EXPECT_FALSE(cloud::web::takesGzip(""));
    EXPECT_FALSE(cloud::web::takesGzip("br"));
    EXPECT_FALSE(cloud::web::takesGzip("gzip;q=0"));
    EXPECT_FALSE(cloud::web::takesGzip("*, gzip;q=0.0"));
}

std::string gunzipped(const std::string& data) {
    z_stream z{};
    // 15 is zlib's largest window, and adding 16 makes it expect a gzip header and trailer instead
    // of its own wrapper.
    inflateInit2(&z, 15 + 16);
    // The whole result must fit in this 1 MiB, since inflate is called just once. A larger body
    // would not reach Z_STREAM_END, and the expectation below would fail.
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused zero bytes, without which no comparison with the plain body could
    // succeed.
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Gives the first header of exactly this name, case included. A missing header and an empty one
// both come back as "", so the tests for non-empty prove that a header is there and has a value.
std::string header(const cloud::Answer& a, const std::string& name) {
    for (const auto& [n, v] : a.headers) {
        if (n == name) return v;
    }
    return "";
}

// Each test gets a new store with 61 listed players. "evil" leads with 2000, then u100 to u159
// follow with 1000 down to 941, so player u(100+i) ranks i+2: u150 is 52nd. At 50 rows a page that
// makes two pages, the second with 11 rows. The expected pages and ranks below rest on these
// numbers, so a change to the seed moves them.
class WebRouterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        store = cloud::openSqliteStore({.file = dir.file("cloud.db"), .durable = false}, error);
        // A fatal failure in SetUp keeps the test's body from running, so no test meets a null
        // store.
        ASSERT_TRUE(store) << error;
        for (int i = 0; i < 60; ++i) {
            store->rankScore(
                {"u" + std::to_string(100 + i), "Player " + std::to_string(i), 1000 - i, true}, 0);
        }
        store->rankScore({"evil", "<script>alert(1)</script>", 2000, true}, 0);
        // This score beats every listed one, so if the last field were ignored the player would
        // head page 1 and push all other ranks down by one.
        store->rankScore({"hidden", "Hidden Player", 5000, false}, 0);
        router = std::make_unique<cloud::Router>(*store, std::string(32, 'k'), [] { return 0; });
    }

    // Hands a GET straight to the router, with no socket between. An empty argument stands for a
    // header the client did not send. Note the order: encoding and validator come before the
    // language.
    cloud::Answer get(std::string_view path, std::string_view query = "",
                      std::string_view encoding = "", std::string_view ifNoneMatch = "",
                      std::string_view language = "") {
        return router->handle({.method = "GET",
                               .path = path,
                               .query = query,
                               .body = "",
                               .authorization = "",
                               .acceptLanguage = language,
                               .acceptEncoding = encoding,
                               .ifNoneMatch = ifNoneMatch});
    }

    // The order of these members matters, as they are destroyed from last to first: the router
    // goes before the store it was built on, and the store before the directory holding its
    // database.
    TempDir dir;
    std::unique_ptr<cloud::Store> store;
    std::unique_ptr<cloud::Router> router;
};

TEST_F(WebRouterTest, ServesListedRowsEscapedUnderAStrictPolicy) {
    const cloud::Answer page = get("/");
    ASSERT_EQ(page.status, 200) << page.body;
    EXPECT_EQ(header(page, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(header(page, "Content-Security-Policy").find("default-src 'self'"),
              std::string::npos);
    // "evil" has the best listed score, so its row is on page 1, and the name must appear there in
    // its escaped form only.
    EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(page.body.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.body.find("Hidden Player"), std::string::npos);
    EXPECT_NE(page.body.find("Page 1 of 2"), std::string::npos);
    EXPECT_NE(page.body.find("rel=\"next\""), std::string::npos);
    // On the first page the link back stays in the markup but is hidden, its offset held at 0
    // rather than going below.
    EXPECT_NE(page.body.find("rel=\"prev\" href=\"/leaderboard?lang=en&amp;offset=0\" hidden>"),
              std::string::npos);
    // Arabic turns the page right to left whether it is chosen by the query or by the browser's
    // header.
    EXPECT_NE(get("/leaderboard", "lang=ar").body.find("dir=\"rtl\""), std::string::npos);
    EXPECT_NE(get("/", "", "", "", "ar").body.find("dir=\"rtl\""), std::string::npos);
}

TEST_F(WebRouterTest, FindsAListedPlayerOnTheirPageButNeverAnUnlistedOne) {
    // The plus decodes to a space and case is ignored, so this finds "Player 55", which is u155.
    // With 945 points it ranks 57th, hence page 2.
    const cloud::Answer found = get("/leaderboard", "name=player+55");
    EXPECT_NE(found.body.find("Page 2 of 2"), std::string::npos);
    EXPECT_NE(found.body.find("data-marked=\"u155\""), std::string::npos);
    // bytes that are no UTF-8 find nothing and break nothing
    EXPECT_EQ(get("/leaderboard", "name=%FF%FE%C3").status, 200);
    // An overlong name is refused outright instead of being searched for.
    EXPECT_EQ(get("/leaderboard", "name=" + std::string(300, 'a')).status, 400);
    const cloud::Answer hidden = get("/leaderboard", "name=Hidden%20Player");
    EXPECT_EQ(hidden.body.find("data-marked="), std::string::npos);
    EXPECT_NE(hidden.body.find("role=\"status\""), std::string::npos);
    // The page may repeat the text searched for, so the check is for the name closing a bdi
    // element, not for the bare name.
    EXPECT_EQ(hidden.body.find("Hidden Player</bdi>"), std::string::npos);
}

TEST_F(WebRouterTest, AnswersNotModifiedToItsOwnValidatorAndGzipsWhenAsked) {
    const cloud::Answer plain = get("/");
    const cloud::Answer zipped = get("/", "", "gzip");
    EXPECT_EQ(header(zipped, "Content-Encoding"), "gzip");
    EXPECT_EQ(gunzipped(zipped.body), plain.body);
    EXPECT_LT(zipped.body.size(), plain.body.size() / 3);
    // The two encodings are different bytes and need different validators, or a cache could take
    // one for the other.
    EXPECT_NE(header(zipped, "ETag"), header(plain, "ETag"));
    const cloud::Answer again = get("/", "", "", header(plain, "ETag"));
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    // With 1500 points the newcomer enters page 1 in second place, so the page changes and the old
    // validator must bring a full answer.
    store->rankScore({"new", "Newcomer", 1500, true}, 0);
    EXPECT_EQ(get("/", "", "", header(plain, "ETag")).status, 200);
}

TEST_F(WebRouterTest, ServesItsOwnFilesUnderHashedNamesForGoodAndNothingElse) {
    const std::string script = cloud::web::filePath("board.js");
    EXPECT_TRUE(script.starts_with("/web/board.") && script.ends_with(".js")) << script;
    // The plain name never appears in the path: a hash stands between "board." and ".js".
    EXPECT_NE(script, "/web/board.js");
    const cloud::Answer js = get(script);
    EXPECT_EQ(js.status, 200);
    EXPECT_EQ(header(js, "Content-Type"), "text/javascript; charset=utf-8");
    // A year without asking again works only because the name depends on the content: a changed
    // script gets a new path, and the page then links to that.
    EXPECT_EQ(header(js, "Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(get(cloud::web::filePath("crown.svg")).status, 200);
    const cloud::Answer page = get("/");
    EXPECT_NE(page.body.find("src=\"" + script + "\""), std::string::npos);
    // the stylesheet comes inline, allowed by its hash alone
    EXPECT_NE(page.body.find("<style>" + std::string(cloud::web::styleSheet()) + "</style>"),
              std::string::npos);
    // The hash must be taken over exactly the text between the style tags. One differing byte and
    // a browser would drop the whole style.
    EXPECT_NE(
        header(page, "Content-Security-Policy")
            .find("style-src 'self' " + cloud::web::inlineSource(cloud::web::styleSheet()) + ";"),
        std::string::npos);
    // Unhashed names, a path climbing out of the directory, the bare directory and an unknown file
    // are all refused. The refusal is marked no-store, so no cache keeps it for a path that may
    // exist later.
    for (const char* path : {"/web/board.js", "/web/board.css", "/web/en.json", "/web/../cloud.db",
                             "/web/", "/web/nothing.js"}) {
        const cloud::Answer refused = get(path);
        EXPECT_GE(refused.status, 400) << path;
        EXPECT_EQ(header(refused, "X-Content-Type-Options"), "nosniff") << path;
        EXPECT_EQ(header(refused, "Cache-Control"), "no-store") << path;
    }
    const cloud::Answer post = router->handle(
        {.method = "POST", .path = "/", .query = "", .body = "", .authorization = ""});
    EXPECT_EQ(post.status, 405);
    EXPECT_FALSE(header(post, "Content-Security-Policy").empty());
}

// The page an address lands on, the row it brings into view, and its count of pages.
TEST_F(WebRouterTest, JumpsToPagesAndRanksAndAnswersTheNearestPageOutsideTheBoard) {
    struct Case {
        const char* query;
        const char* page;    // "Page N of 2"
        const char* marked;  // what is brought into view, "" for nothing
    };
    // Numbers outside the board are pulled to its nearest end, even one too large for 64 bits.
    // Ranks count from 1 and data-marked-at from 0: rank=55 marks row 54, and rank=1000 becomes
    // the last of 61, row 60. A player alone picks the page holding their row; an explicit offset
    // overrides that page but keeps the mark, and player goes before me.
    const Case cases[] = {
        {"", "Page 1 of 2", ""},
        {"offset=50", "Page 2 of 2", ""},
        {"offset=-1", "Page 1 of 2", ""},
        {"offset=99999999", "Page 2 of 2", ""},
        {"offset=99999999999999999999", "Page 2 of 2", ""},
        {"page=2", "Page 2 of 2", ""},
        {"page=0", "Page 1 of 2", ""},
        {"page=last", "Page 2 of 2", ""},
        {"rank=55", "Page 2 of 2", "data-marked-at=\"54\""},
        {"rank=1000", "Page 2 of 2", "data-marked-at=\"60\""},
        {"rank=-3", "Page 1 of 2", "data-marked-at=\"0\""},
        {"me=u150", "Page 2 of 2", "data-marked=\"u150\""},
        {"me=u150&offset=0", "Page 1 of 2", "data-marked=\"u150\""},
        {"player=u101&me=u150", "Page 1 of 2", "data-marked=\"u101\""},
    };
    for (const Case& c : cases) {
        const cloud::Answer page = get("/leaderboard", c.query);
        ASSERT_EQ(page.status, 200) << c.query;
        EXPECT_NE(page.body.find(c.page), std::string::npos) << c.query;
        // An empty string is found in every text, so searching for it would prove nothing.
        if (*c.marked) {
            EXPECT_NE(page.body.find(c.marked), std::string::npos) << c.query;
        }
        EXPECT_FALSE(header(page, "Content-Security-Policy").empty()) << c.query;
    }
    // Unlike a number out of range, a value that is no number, has trailing letters or contains a
    // broken percent escape is an error, answered with a full HTML page under the same policy.
    for (const char* query : {"offset=abc", "page=2x", "rank=-", "offset=%zz"}) {
        const cloud::Answer bad = get("/leaderboard", query);
        EXPECT_EQ(bad.status, 400) << query;
        EXPECT_EQ(header(bad, "Content-Type"), "text/html; charset=utf-8") << query;
        EXPECT_FALSE(header(bad, "Content-Security-Policy").empty()) << query;
        EXPECT_NE(bad.body.find(cloud::web::text(Language::English, "web.badAddress")),
                  std::string::npos);
    }
    // The language is still taken from the query when another part of it is bad.
    const cloud::Answer arabic = get("/leaderboard", "lang=ar&page=x");
    EXPECT_NE(arabic.body.find(cloud::web::text(Language::Arabic, "web.badAddress")),
              std::string::npos);
}

TEST_F(WebRouterTest, TheOwnRowIsPinnedOnEveryOtherPageAndTheLinksKeepThePlace) {
    // u150 ranks 52nd: on page 2, and pinned at the foot of page 1
    const cloud::Answer away = get("/leaderboard", "me=u150&offset=0&name=play&lang=en");
    const std::string& html = away.body;
    const size_t foot = html.find("<tfoot>");
    ASSERT_NE(foot, std::string::npos);
    // The search starts at the foot, so a row in the table's body cannot satisfy it.
    EXPECT_NE(html.find("data-id=\"u150\"", foot), std::string::npos);
    EXPECT_NE(html.find(">52</td>", foot), std::string::npos);
    // Without an offset the page is the one holding the player's own row, so nothing is pinned.
    // That row carries the id "found", and tabindex -1 lets it take focus without being a tab
    // stop.
    const cloud::Answer home = get("/leaderboard", "me=u150");
    EXPECT_EQ(home.body.find("<tfoot>"), std::string::npos);
    EXPECT_NE(home.body.find("id=\"found\" tabindex=\"-1\" aria-current=\"true\" data-id=\"u150\""),
              std::string::npos);
    // the language switch and the paging links keep the search, the player and the page
    EXPECT_NE(html.find("class=\"language\" "
                        "href=\"/leaderboard?lang=ar&amp;name=play&amp;me=u150&amp;offset=0\""),
              std::string::npos);
    EXPECT_NE(
        html.find(
            "rel=\"next\" href=\"/leaderboard?lang=en&amp;name=play&amp;me=u150&amp;offset=50\""),
        std::string::npos);
    // An id that is not on the board is no error; the page is served all the same.
    EXPECT_EQ(get("/leaderboard", "me=nobody").status, 200);
    // the board's period and moment go along with every link and with the live update's reads
    const std::string daily = get("/leaderboard", "period=day&at=2027-01-04&offset=50").body;
    EXPECT_NE(
        daily.find("rel=\"prev\" "
                   "href=\"/leaderboard?lang=en&amp;period=day&amp;at=2027-01-04&amp;offset=0\""),
        std::string::npos);
    EXPECT_NE(daily.find("data-poll=\"/games/v1/"
                         "leaderboard?limit=50&amp;period=day&amp;at=2027-01-04&amp;offset=\""),
              std::string::npos);
    // A form sent by GET replaces the query of its action with its own fields, so the period has
    // to be a field to survive a search.
    EXPECT_NE(daily.find("<input type=\"hidden\" name=\"period\" value=\"day\">"),
              std::string::npos);
}

TEST_F(WebRouterTest, ListsEveryPlayerTheNameFindsWithTheirRank) {
    // Twelve players score more: layla2, evil and u100 to u109. u110 has the same 990 points and
    // does not push this one down to 14th.
    store->rankScore({"layla1", "Layla", 990, true}, 0);   // 13th
    store->rankScore({"layla2", "LAYLÁ", 3000, true}, 0);  // first
    store->rankScore({"layla3", "Layla Zed", 10, true}, 0);
    for (int i = 0; i < 30; ++i) {  // more namesakes than other matches are shown
        store->rankScore({"name" + std::to_string(i), "Namesake", 100 + i, true}, 0);
        store->rankScore({"start" + std::to_string(i), "Namesakes " + std::to_string(i), 50, true}, 0);
    }
    const std::string page1 = get("/leaderboard", "name=namesake").body;
    // Rows on the board carry data-id too. The best namesake ranks 64th, so the board below shows
    // page 2 with all thirty of them, and without this cut those rows would pass for search
    // results.
    const std::string namesakes = page1.substr(0, page1.find("id=\"board\""));  // what was found
    for (int i = 0; i < 30; ++i) {
        EXPECT_NE(namesakes.find("data-id=\"name" + std::to_string(i) + "\""), std::string::npos);
    }
    size_t others = 0;
    // Stepping one past each hit keeps the loop from finding the same one for ever.
    for (size_t at = 0; (at = namesakes.find("data-id=\"start", at)) != std::string::npos; ++at) {
        ++others;
    }
    // Names equal to the search are all listed, while those that only begin with it stop at 20 of
    // the 30.
    EXPECT_EQ(others, 20u);
    // The pluses decode to spaces, which are trimmed, and both case and accents are ignored, so
    // "LAYLÁ" matches too.
    const cloud::Answer page = get("/leaderboard", "name=++layla+");
    const std::string& html = page.body;
    const size_t list = html.find("class=\"results\"");
    ASSERT_NE(list, std::string::npos) << html;
    const size_t first = html.find("data-id=\"layla2\"", list);
    const size_t second = html.find("data-id=\"layla1\"", list);
    const size_t third = html.find("data-id=\"layla3\"", list);
    ASSERT_NE(third, std::string::npos);
    // This also catches a missing first or second row: npos is the largest value, so one of the
    // comparisons would fail.
    EXPECT_TRUE(first < second && second < third) << html.substr(list, 3000);
    EXPECT_NE(html.find(">13</td>", second), std::string::npos);
    EXPECT_NE(html.find("player=layla1#found\"", list), std::string::npos);
    // the best placed is brought into view on the board below
    EXPECT_NE(html.find("data-marked=\"layla2\""), std::string::npos);
}

TEST_F(WebRouterTest, TheBoardsJsonCostsA304WhileNothingChangesAndCarriesThePagesHeaders) {
    const cloud::Answer first = get("/games/v1/leaderboard", "limit=50", "gzip");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(header(first, "Content-Encoding"), "gzip");
    EXPECT_EQ(json::parse(gunzipped(first.body)).at("listed"), 61);
    // no-cache lets a client keep the answer but makes it ask each time, which is what gives the
    // 304 below its use.
    EXPECT_EQ(header(first, "Cache-Control"), "no-cache");
    EXPECT_EQ(header(first, "X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(header(first, "Content-Security-Policy").empty());
    // Query and encoding are repeated unchanged, so only the data can decide between 304 and 200.
    EXPECT_EQ(get("/games/v1/leaderboard", "limit=50", "gzip", header(first, "ETag")).status, 304);
    store->rankScore({"new", "Newcomer", 1500, true}, 0);
    EXPECT_EQ(get("/games/v1/leaderboard", "limit=50", "gzip", header(first, "ETag")).status, 200);
    const cloud::Answer refused = get("/games/v1/leaderboard", "offset=x");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(header(refused, "Cache-Control"), "no-store");
    EXPECT_EQ(header(refused, "X-Content-Type-Options"), "nosniff");
}

TEST(WebPage, TheBusyPageSaysSoInItsLanguageAndTriesAgainWithoutARefresh) {
    for (const Language l : {Language::English, Language::Arabic}) {
        cloud::web::Address address;
        address.language = l;
        address.sought = "Zed";
        address.offset = 50;
        // The page is built from the address alone, with neither store nor router.
        const std::string page = cloud::web::busyHtml(address);
        EXPECT_NE(page.find("name=Zed&amp;offset=50\">"), std::string::npos);  // tries the same
        EXPECT_EQ(page.find("http-equiv"), std::string::npos);
        EXPECT_NE(page.find("id=\"busy\""), std::string::npos);
        EXPECT_NE(page.find(cloud::web::filePath("board.js")), std::string::npos);
        EXPECT_NE(page.find("name=Zed"), std::string::npos);
        EXPECT_NE(page.find(cloud::web::escaped(cloud::web::text(l, "web.busy"))),
                  std::string::npos);
        // Were a missing text to come back as its own key, the check above could pass with the key
        // on the page; this rules that out.
        EXPECT_NE(cloud::web::text(l, "web.busy"), "web.busy");
    }
}

}  // namespace
}  // namespace cloudtest
