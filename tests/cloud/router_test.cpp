// A store that cannot serve: every request that reaches it answers 503 (or 500 for a store
// that is broken), the health check included, with no detail of the failure in the answer.
#include <gtest/gtest.h>

#include "cloud/router.h"
#include "cloud_fixture.h"

namespace cloudtest {
namespace {

// The template parameter picks the exception that comes out of the overrides, so one class can
// play both kinds of failure; Error has to be constructible from a string literal. A pure virtual
// function added to cloud::Store needs an override here as well, or the tests below stop
// compiling.
template <class Error>
struct FailingStore : cloud::Store {
    // The message carries a made-up path so that the word "secret" can be searched for in the
    // answers. Being noreturn lets the overrides with a result end without a return statement.
    [[noreturn]] static void fail() { throw Error("disk I/O error at /secret/place"); }
    std::optional<std::string> child(const std::string&, const std::string&) override { fail(); }
    // Throws before the callback has run even once, so a caller never holds part of a listing.
    void children(const std::string&,
                  const std::function<void(std::string_view, std::string_view)>&) override {
        fail();
    }
    void updateChild(const std::string&, const std::string&, const Change&) override { fail(); }
    Player registerPlayer(const std::string&, const std::string&, const std::string&, std::int64_t,
                          std::int64_t) override {
        fail();
    }
    std::optional<Player> player(const std::string&) override { fail(); }
    void setPlayerName(const std::string&, const std::string&) override { fail(); }
    void addAuthCode(const std::string&, const std::string&, std::int64_t, std::int64_t,
                     size_t) override {
        fail();
    }
    std::optional<std::string> redeemAuthCode(const std::string&, std::int64_t) override { fail(); }
    User userForPlayer(const std::string&, const std::string&, const std::string&) override {
        fail();
    }
    std::optional<User> user(const std::string&) override { fail(); }
    bool setDisplayName(const std::string&, const std::string&) override { fail(); }
    void addRefreshToken(const std::string&, const std::string&, std::int64_t, size_t) override {
        fail();
    }
    std::optional<std::string> refreshTokenUser(const std::string&) override { fail(); }
    bool revokeRefreshToken(const std::string&) override { fail(); }
    void rankScore(const Ranked&, std::int64_t) override { fail(); }
    std::int64_t rankedSince(std::int64_t, std::int64_t,
                             const std::function<void(const RankedChange&)>&) override {
        fail();
    }
    void relistRanked(const std::string&, const std::optional<std::string>&, bool) override {
        fail();
    }
    std::vector<std::string> rankedNames(const std::vector<std::string>&) override { fail(); }
    void addTicket(const Ticket&, std::int64_t) override { fail(); }
    std::optional<Ticket> ticket(const std::string&) override { fail(); }
    bool useTicket(const std::string&) override { fail(); }
    void returnTicket(const std::string&) override { fail(); }
    void putVerdict(const Verdict&, std::int64_t, std::int64_t) override { fail(); }
    std::optional<Verdict> verdict(const std::string&) override { fail(); }
    bool keepReplay(const std::string&, std::int64_t, std::string_view) override { fail(); }
    std::optional<std::string> keptReplay(const std::string&) override { fail(); }
    std::int64_t lastRankedChange() override { fail(); }
    std::int64_t boardEntries(const cloud::RankedBoard&, const std::string&, std::int64_t,
                              const std::function<void(const RankedChange&)>&) override {
        fail();
    }
    std::vector<BoardEntry> boardPage(const cloud::RankedBoard&, std::int64_t,
                                      std::int64_t) override {
        fail();
    }
    std::optional<BoardEntry> boardEntry(const cloud::RankedBoard&, const std::string&) override {
        fail();
    }
    std::int64_t boardCount(const cloud::RankedBoard&, std::int64_t, bool) override { fail(); }
    void check() override { fail(); }
};

// Error can't be deduced from the arguments, so callers name it explicitly; status is the one
// answer expected for the whole list of requests.
template <class Error>
void expectEveryRequestAnswers(int status) {
    FailingStore<Error> store;
    // The clock stands at the same second the token below is signed with, so the outcome doesn't
    // depend on the day the test runs.
    cloud::Router router(store, kKey, [] { return std::int64_t(1'800'000'000); });
    // Signed for u1, the same player as in the paths and the record: a request turned down before
    // the store is asked would answer with some other status and fail the test.
    const std::string query = "auth=" + cloud::signIdToken(kKey, "u1", 1'800'000'000);
    const std::string record = scoreRecord("u1", 5).dump();
    // The codes and tokens in the bodies need not exist, because the store throws before it could
    // report them missing.
    const cloud::Request requests[] = {
        {"GET", "/ff_highscore.json", query, "", ""},
        {"GET", "/ff_highscore/u1.json", query, "", ""},
        {"PUT", "/ff_highscore/u1.json", query, record, ""},
        {"POST", "/games/v1/register", "",
         R"({"deviceSecret":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","name":"A"})", ""},
        {"POST", "/auth/v1/signInWithServerAuthCode", "", R"({"serverAuthCode":"c"})", ""},
        {"POST", "/auth/v1/token", "", R"({"refreshToken":"r"})", ""},
        {"GET", "/healthz", "", "", ""},
        {"GET", "/games/v1/leaderboard", "offset=0&limit=20", "", ""},
    };
    // One router takes all the requests in turn, so a failure in one must leave it able to answer
    // the next.
    for (const cloud::Request& r : requests) {
        SCOPED_TRACE(std::string(r.method) + " " + std::string(r.path));
        // The store's exception has to become an answer inside handle; one that escaped would end
        // the test as a failure before any status is compared.
        const cloud::Answer answer = router.handle(r);
        EXPECT_EQ(answer.status, status);
        // The search is case-sensitive: the thrown text would be caught by its "/secret/place",
        // while an answer that merely named the deviceSecret field would not.
        EXPECT_EQ(answer.body.find("secret"), std::string::npos) << answer.body;
        // A body that isn't JSON makes parse throw, and an object without "error" yields null,
        // which is not a string; both fail the test.
        EXPECT_TRUE(json::parse(answer.body)["error"].is_string());
    }
}

TEST(Router, AStoreThatIsUnavailableAnswers503) {
    expectEveryRequestAnswers<cloud::StoreUnavailable>(503);
}

// The thrown text is the same as in the test above and only the type differs, so a router that
// treated every exception alike would fail one of the two.
TEST(Router, AStoreThatIsBrokenAnswers500) {
    expectEveryRequestAnswers<std::runtime_error>(500);
}

}  // namespace
}  // namespace cloudtest
