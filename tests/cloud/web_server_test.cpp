// The leaderboard page through the real server on each store: finding a name, and the
// browser's headers (language, encoding, validator) reaching the page.
#include <gtest/gtest.h>

#include "cloud/postgres/pg_store.h"
#include "cloud/web_answer.h"
#include "cloud_fixture.h"

namespace cloudtest {
namespace {

class WebServerTest : public OnEachStore<CloudTest> {
  protected:
    // Writes a row straight into the server's data through a second store handle, so a test can
    // choose the id, score and listed flag without signing a player in. The handle closes when
    // this returns, before the test sends its request.
    void rank(const std::string& id, const std::string& name, std::int64_t score, bool listed) {
        std::string error;
        // A null database selects the SQLite file under dir; otherwise the PostgreSQL store is
        // opened.
        std::unique_ptr<cloud::Store> store =
            database ? cloud::openPostgresStore({.conninfo = database->store()}, error)
                     : cloud::openSqliteStore(
                           {.file = dir.file("data") + "/cloud.db", .durable = false}, error);
        ASSERT_TRUE(store) << error;
        store->rankScore({id, name, score, listed}, 0);
    }
};

TEST_P(WebServerTest, FindsTheBestPlacedListedPlayerOfANameInEitherCaseAndAccent) {
    rank("low", "Ann", 10, true);
    rank("high", "ann", 50, true);
    rank("hidden", "ANN", 100, false);
    rank("other", "Annette", 70, true);
    // %C3%A1 is UTF-8 for á, so the name asked for is áNN. With case and accent ignored it equals
    // Ann (10), ann (50) and the unlisted ANN (100); the best listed one is high.
    const Reply found = call("GET", "/leaderboard?name=%C3%A1NN");
    ASSERT_EQ(found.status, 200);
    EXPECT_NE(found.body.find("data-marked=\"high\""), std::string::npos) << found.body;
    EXPECT_EQ(found.body.find("Hidden"), std::string::npos);
    // Annx shares only its beginning with the stored names, so no row may be marked.
    const Reply none = call("GET", "/leaderboard?name=Annx");
    EXPECT_EQ(none.body.find("data-marked="), std::string::npos);
}

TEST_P(WebServerTest, TheBrowsersHeadersReachThePage) {
    for (int i = 0; i < 30; ++i) rank("u" + std::to_string(i), "Player", i, true);
    // ar-SA carries no q and so weighs 1, ahead of en at 0.4; Arabic makes the page right-to-left.
    const Reply arabic = call("GET", "/", "", {"Accept-Language: ar-SA,en;q=0.4"});
    EXPECT_NE(arabic.body.find("dir=\"rtl\""), std::string::npos);
    const Reply zipped = call("GET", "/", "", {"Accept-Encoding: gzip"});
    // These two bytes open every gzip stream, so the body is compared still compressed.
    EXPECT_EQ(zipped.body.substr(0, 2), "\x1f\x8b");
    const Reply plain = call("GET", "/");
    // The validator is computed from the uncompressed body, so the 304 also needs the page to
    // render identically on the next request.
    const std::string etag = cloud::web::etagOf(plain.body);
    EXPECT_EQ(call("GET", "/", "", {"If-None-Match: " + etag}).status, 304);
    EXPECT_EQ(call("HEAD", "/").status, 200);
}

ON_EACH_STORE(WebServerTest);

}  // namespace
}  // namespace cloudtest
