// The leaderboard's web page without a browser: the escaper, the language a browser gets, the
// validators and compression, and the page's rows from a seeded store.
#include <gtest/gtest.h>
#include <zlib.h>

#include "cloud/router.h"
#include "cloud/web_answer.h"
#include "cloud/web_page.h"
#include "cloud_fixture.h"

namespace cloudtest {
namespace {

using cloud::web::Language;

TEST(WebPage, EscapesEveryCharacterThatCanEndTextOrAnAttribute) {
    EXPECT_EQ(cloud::web::escaped("<img src=x onerror=\"a('b')\">&amp;"),
              "&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&amp;amp;");
    EXPECT_EQ(cloud::web::escaped("ليلى \u202e Bob"), "ليلى \u202e Bob");
}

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
    EXPECT_TRUE(cloud::web::matches(etag, etag));
    EXPECT_TRUE(cloud::web::matches("\"x\", W/" + etag, etag));
    EXPECT_TRUE(cloud::web::matches("*", etag));
    EXPECT_FALSE(cloud::web::matches("", etag));
    EXPECT_FALSE(cloud::web::matches("\"x\"", etag));
}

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
    inflateInit2(&z, 15 + 16);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

std::string header(const cloud::Answer& a, const std::string& name) {
    for (const auto& [n, v] : a.headers) {
        if (n == name) return v;
    }
    return "";
}

class WebRouterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        store = cloud::openSqliteStore({.file = dir.file("cloud.db"), .durable = false}, error);
        ASSERT_TRUE(store) << error;
        for (int i = 0; i < 60; ++i) {
            store->rankScore(
                {"u" + std::to_string(100 + i), "Player " + std::to_string(i), 1000 - i, true}, 0);
        }
        store->rankScore({"evil", "<script>alert(1)</script>", 2000, true}, 0);
        store->rankScore({"hidden", "Hidden Player", 5000, false}, 0);
        router = std::make_unique<cloud::Router>(*store, std::string(32, 'k'), [] { return 0; });
    }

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
    EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(page.body.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.body.find("Hidden Player"), std::string::npos);
    EXPECT_NE(page.body.find("Page 1 of 2"), std::string::npos);
    EXPECT_NE(page.body.find("rel=\"next\""), std::string::npos);
    EXPECT_EQ(page.body.find("rel=\"prev\""), std::string::npos);
    EXPECT_NE(get("/leaderboard", "lang=ar").body.find("dir=\"rtl\""), std::string::npos);
    EXPECT_NE(get("/", "", "", "", "ar").body.find("dir=\"rtl\""), std::string::npos);
}

TEST_F(WebRouterTest, FindsAListedPlayerOnTheirPageButNeverAnUnlistedOne) {
    const cloud::Answer found = get("/leaderboard", "name=player+55");
    EXPECT_NE(found.body.find("Page 2 of 2"), std::string::npos);
    EXPECT_NE(found.body.find("data-id=\"u155\""), std::string::npos);
    const cloud::Answer hidden = get("/leaderboard", "name=Hidden%20Player");
    EXPECT_EQ(hidden.body.find("data-id="), std::string::npos);
    EXPECT_NE(hidden.body.find("role=\"status\""), std::string::npos);
    EXPECT_EQ(hidden.body.find("Hidden Player</bdi>"), std::string::npos);
}

TEST_F(WebRouterTest, AnswersNotModifiedToItsOwnValidatorAndGzipsWhenAsked) {
    const cloud::Answer plain = get("/");
    const cloud::Answer zipped = get("/", "", "gzip");
    EXPECT_EQ(header(zipped, "Content-Encoding"), "gzip");
    EXPECT_EQ(gunzipped(zipped.body), plain.body);
    EXPECT_LT(zipped.body.size(), plain.body.size() / 3);
    EXPECT_NE(header(zipped, "ETag"), header(plain, "ETag"));
    const cloud::Answer again = get("/", "", "", header(plain, "ETag"));
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    store->rankScore({"new", "Newcomer", 1500, true}, 0);
    EXPECT_EQ(get("/", "", "", header(plain, "ETag")).status, 200);
}

TEST_F(WebRouterTest, ServesItsOwnFilesAndNothingElse) {
    const cloud::Answer css = get("/web/board.css");
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(header(css, "Content-Type"), "text/css; charset=utf-8");
    EXPECT_EQ(get("/web/crown.svg").status, 200);
    for (const char* path : {"/web/en.json", "/web/../cloud.db", "/web/", "/web/nothing.js"}) {
        EXPECT_NE(get(path).status, 200) << path;
    }
    EXPECT_EQ(
        router
            ->handle({.method = "POST", .path = "/", .query = "", .body = "", .authorization = ""})
            .status,
        405);
}

TEST(WebPage, TheBusyPageSaysSoInItsLanguageAndTriesAgain) {
    for (const Language l : {Language::English, Language::Arabic}) {
        const std::string page = cloud::web::busyHtml(l);
        EXPECT_NE(page.find("http-equiv=\"refresh\""), std::string::npos);
        EXPECT_NE(page.find(cloud::web::escaped(cloud::web::text(l, "web.busy"))),
                  std::string::npos);
        EXPECT_NE(cloud::web::text(l, "web.busy"), "web.busy");
    }
}

}  // namespace
}  // namespace cloudtest
