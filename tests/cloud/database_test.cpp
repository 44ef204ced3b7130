// The database's REST protocol over HTTP: what each method answers, and every way a request
// is refused, with nothing written by a refused request.
#include <gtest/gtest.h>

#include "cloud/crypto.h"
#include "cloud_fixture.h"

namespace cloudtest {
namespace {

// Sends tables of HTTP requests to an in-process cloud server, once per store, and compares
// status, answer and stored data with what each table row expects. SetUp starts the server and
// writes three records through the same REST interface: a score and items for the first user, a
// score alone for the second. Paths carry marks that expand() fills in, mine() adds the first
// user's token, and read() fetches a path back as JSON. The requests of a test run in order
// against one server, so each case meets the data earlier ones left.
const std::string kMe = "alice1";
const std::string kBob = "bob1";

// "{me}" and "{bob}" in a case stand for the two users' ids.
std::string expand(std::string text) {
    const std::pair<std::string, std::string> marks[] = {{"{me}", kMe}, {"{bob}", kBob}};
    for (const auto& [mark, id] : marks) {
        // Searches from the start again after each replacement, so repeated marks are all filled
        // in: "/items/{me}.json" becomes "/items/alice1.json". The loop ends only because no id
        // contains a mark.
        for (size_t at; (at = text.find(mark)) != std::string::npos;) {
            text.replace(at, mark.size(), id);
        }
    }
    return text;
}

// Builds a token around any header text and signs it with HMAC-SHA256 whatever algorithm the
// header names. Given the server's own key, the signature and the claims hold, so a refusal can
// only come from the header.
std::string forgedToken(const std::string& header, const std::string& uid, std::int64_t now,
                        const std::string& key) {
    const json claims = {{"sub", uid}, {"iat", now}, {"exp", now + 3600}};
    const std::string signedPart = cloud::base64url(header) + "." + cloud::base64url(claims.dump());
    return signedPart + "." + cloud::base64url(cloud::hmacSha256(key, signedPart));
}

class Database : public OnEachStore<CloudTest> {
  protected:
    void SetUp() override {
        CloudTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // this check the seeding would go on and call a server that was never started.
        if (IsSkipped() || HasFatalFailure()) return;
        seed("/ff_highscore/" + kMe + ".json", scoreRecord(kMe, 10), kMe);
        seed("/items/" + kMe + ".json", itemRecord(kMe, 100), kMe);
        seed("/ff_highscore/" + kBob + ".json", scoreRecord(kBob, 99, "Bob"), kBob);
    }
    // Writes with the token of the record's owner, since a user may not write another's record.
    // The path must have no query of its own, because "?auth=" is appended to it.
    void seed(const std::string& path, const json& value, const std::string& uid) {
        ASSERT_EQ(call("PUT", path + "?auth=" + token(uid), value.dump()).status, 200);
    }
    std::string mine(const std::string& path) { return expand(path) + "?auth=" + token(kMe); }
    json read(const std::string& path) { return call("GET", mine(path)).parsed(); }
};
ON_EACH_STORE(Database);

// The rows build on one another: the first user's score goes from 10 to 20 by PUT and to 30 by
// PATCH, then the name changes alone. The last row lists score 1 and the name "Ann" because the
// padded 16384-byte PUT before it stored them, so moving a row changes what later ones must
// expect.
TEST_P(Database, EachMethodAnswersAsTheProtocolSays) {
    const json seeded = scoreRecord(kMe, 10);
    const struct {
        const char* method;
        const char* path;
        std::string body;
        std::string answer;
        const char* thenRead;  // read after the request, when not null
        std::string readAnswer;
    } cases[] = {
        {"GET", "/ff_highscore/{me}.json", "", seeded.dump(), nullptr, ""},
        {"GET", "/ff_highscore/nobody.json", "", "null", nullptr, ""},
        {"GET", "/ff_highscore/{me}/highscore.json", "", "10", nullptr, ""},
        {"GET", "/ff_highscore/{me}/nothing.json", "", "null", nullptr, ""},
        {"GET", "/ff_highscore.json?shallow=true", "", R"({"alice1":true,"bob1":true})", nullptr,
         ""},
        {"GET", "/ff_highscore/{me}.json?shallow=true", "",
         R"({"highscore":true,"postData":true,"userID":true,"username":true})", nullptr, ""},
        {"PUT", "/ff_highscore/{me}.json", scoreRecord(kMe, 20).dump(), scoreRecord(kMe, 20).dump(),
         "/ff_highscore/{me}.json", scoreRecord(kMe, 20).dump()},
        {"PATCH", "/ff_highscore/{me}.json", R"({"highscore":30})", R"({"highscore":30})",
         "/ff_highscore/{me}.json", scoreRecord(kMe, 30).dump()},
        {"PUT", "/ff_highscore/{me}/username.json", "\"Zoë\"", "\"Zoë\"", "/ff_highscore/{me}.json",
         scoreRecord(kMe, 30, "Zoë").dump()},
        {"PUT", "/items/{me}/coins.json", "7", "7", "/items/{me}/coins.json", "7"},
        {"DELETE", "/items/{me}.json", "", "null", "/items/{me}.json", "null"},
        {"DELETE", "/items/{me}.json", "", "null", "/items/{me}.json", "null"},
        {"PATCH", "/items/{me}.json", itemRecord(kMe, 5).dump(), itemRecord(kMe, 5).dump(),
         "/items/{me}.json", itemRecord(kMe, 5).dump()},
        {"PUT", "/items/{me}.json", "null", "null", "/items/{me}.json", "null"},
        {"PUT", "/items/{me}.json", itemRecord(kMe, 2147483647).dump(),
         itemRecord(kMe, 2147483647).dump(), nullptr, ""},
        {"PUT", "/ff_highscore/{me}.json",  // exactly 16 KiB
         scoreRecord(kMe, 1).dump() + std::string(16384 - scoreRecord(kMe, 1).dump().size(), ' '),
         scoreRecord(kMe, 1).dump(), "/ff_highscore/{me}/highscore.json", "1"},
        {"GET", "/ff_highscore.json", "",
         json{{kMe, scoreRecord(kMe, 1)}, {kBob, scoreRecord(kBob, 99, "Bob")}}.dump(), nullptr,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 80));
        const std::string path = c.path;
        const size_t q = path.find('?');
        // A row's own query has to follow the token: "/ff_highscore.json?shallow=true" is sent as
        // "/ff_highscore.json?auth=...&shallow=true". Passing the whole path to mine() would put a
        // second "?" into the target.
        const std::string target = q == std::string::npos
                                       ? mine(path)
                                       : mine(path.substr(0, q)) + "&" + path.substr(q + 1);
        const Reply r = call(c.method, target, c.body);
        EXPECT_EQ(r.status, 200) << r.body;
        // Compared as JSON values, so spacing and key order in the answer's text do not matter.
        EXPECT_EQ(r.parsed(), json::parse(c.answer));
        if (c.thenRead) {
            EXPECT_EQ(read(c.thenRead), json::parse(c.readAnswer));
        }
    }
}

TEST_P(Database, RefusedRequestsAnswerTheirStatusAndWriteNothing) {
    // The score list can be read whole by any signed-in user, but "/items.json" is refused, so the
    // items are recorded for the first user alone and the second user's are looked at separately
    // at the end.
    const json before = read("/ff_highscore.json");
    const json itemsBefore = read("/items/{me}.json");
    const std::string record = scoreRecord(kMe, 50).dump();
    json wrongId = scoreRecord(kMe, 50), extra = scoreRecord(kMe, 50),
         missing = scoreRecord(kMe, 50);
    // Each of the three copies departs from a valid record in one respect: another user's id, a
    // field the record does not have, or a required field left out.
    wrongId["userID"] = kBob;
    extra["level"] = 3;
    missing.erase("postData");
    json nested = 1;
    // Wraps the number in 40 objects, one inside the other, for the case of a deeply nested body.
    for (int i = 0; i < 40; ++i) nested = json{{"k", nested}};

    struct Case {
        std::string method, target, body;
        int status;
    };
    std::vector<Case> cases;
    const char* methods[] = {"GET", "PUT", "PATCH", "DELETE"};

    // tokens: absent, malformed, forged, expired, another algorithm, none
    const std::int64_t t = now;
    // The two forged tokens carry the server's real key and differ from a good one in the header
    // alone, while the "none" token ends in a dot with an empty signature. The token signed for
    // 3600 seconds before the server's clock must already count as expired.
    const std::string tokens[] = {
        "",
        "abc.def",
        cloud::signIdToken("another key that is also thirty-two bytes", kMe, t),
        cloud::signIdToken(kKey, kMe, t - 3600),
        forgedToken(R"({"alg":"HS512","typ":"JWT"})", kMe, t, kKey),
        forgedToken(R"({"alg":"HS256","typ":"JWS"})", kMe, t, kKey),
        cloud::base64url(R"({"alg":"none","typ":"JWT"})") + "." +
            cloud::base64url(json{{"sub", kMe}, {"iat", t}, {"exp", t + 3600}}.dump()) + ".",
        token(kMe) + "x",
    };
    for (const char* m : methods) {
        // The body is a valid record for the path, so a 401 cannot be put down to the body.
        const std::string body = std::string(m) == "GET" ? "" : record;
        for (const std::string& bad : tokens) {
            cases.push_back({m, "/ff_highscore/" + kMe + ".json?auth=" + bad, body, 401});
        }
        // No auth parameter at all, as distinct from the empty one in the list above.
        cases.push_back({m, "/ff_highscore/" + kMe + ".json", body, 401});
    }

    // paths
    const char* badPaths[] = {
        "/ff_highscore/../items/{me}.json", "/ff_highscore//{me}.json", "/ff_highscore/.json",
        "/ff_highscore/{me}/.json",         "/ff_highscore/a%2Fb.json", "/ff_highscore%2F{me}.json",
        "/ff_highscore/%2E%2E.json",        "/ff_highscore/a%01b.json", "/ff_highscore/a\x01b.json",
        "/ff_highscore/a%7Fb.json",         "/ff_highscore/a%zzb.json", "/ff_highscore/a%5Bb.json",
        "/ff_highscore/a$b.json",           "/ff_highscore/a%23b.json", "/ff_highscore/%C0%AF.json",
        "/ff_highscore/a.b.json",
    };
    // The token is good and httpRequest does not encode the target, so the server receives these
    // escapes and raw bytes exactly as written and must answer 400 for every method.
    for (const char* m : methods) {
        for (const char* p : badPaths) {
            cases.push_back({m, mine(p), std::string(m) == "GET" ? "" : record, 400});
        }
    }

    // rules
    const std::pair<const char*, const char*> denied[] = {
        {"GET", "/items/{bob}.json"},
        {"PUT", "/ff_highscore/{bob}.json"},
        {"PATCH", "/ff_highscore/{bob}.json"},
        {"DELETE", "/ff_highscore/{bob}.json"},
        {"PUT", "/items/{bob}.json"},
        {"GET", "/.json"},
        {"PUT", "/.json"},
        {"GET", "/items.json"},
        {"PUT", "/ff_highscore.json"},
        {"DELETE", "/ff_highscore.json"},
        {"GET", "/other.json"},
        {"PUT", "/other/{me}.json"},
        {"PUT", "/ff_highscore/{me}/highscore.json"},
        {"DELETE", "/ff_highscore/{me}/username.json"},
        {"PATCH", "/ff_highscore/{me}/username.json"},
    };
    // These paths are well formed and the token is good, so only the access rules can refuse. The
    // same whole record is sent even where a single value would belong, as with "highscore.json",
    // so 403 also shows that the rules decide before the body is judged.
    for (const auto& [m, p] : denied) {
        cases.push_back({m, mine(p), std::string(m) == "GET" ? "" : record, 403});
    }

    // bodies
    const std::pair<const char*, std::string> badBodies[] = {
        {"PUT", "{"},
        {"PUT", ""},
        {"PUT", "[1,2]"},
        {"PUT", R"({"userID":"alice1","username":"Ann","highscore":[1],"postData":true})"},
        {"PUT", wrongId.dump()},
        {"PUT", extra.dump()},
        {"PUT", missing.dump()},
        {"PUT", scoreRecord(kMe, -1).dump()},
        {"PUT", R"({"userID":"alice1","username":"Ann","highscore":2147483648,"postData":true})"},
        {"PUT", R"({"userID":"alice1","username":"Ann","highscore":1.5,"postData":true})"},
        {"PUT", R"({"userID":"alice1","username":"Ann","highscore":"5","postData":true})"},
        {"PUT", R"({"userID":"alice1","username":"Ann","highscore":5,"postData":"true"})"},
        {"PUT", scoreRecord(kMe, 5, std::string(65, 'n')).dump()},
        {"PUT", "{\"userID\":\"alice1\",\"username\":\"\xff\",\"highscore\":5,\"postData\":true}"},
        // names that hide controls or reorder the names listed after them
        {"PUT", scoreRecord(kMe, 5, "Ann\n").dump()},
        {"PUT", scoreRecord(kMe, 5, "Ann\x7f").dump()},
        {"PUT", scoreRecord(kMe, 5, "Ann\u0085").dump()},
        {"PUT", scoreRecord(kMe, 5, "\u202eAnn").dump()},
        {"PUT", scoreRecord(kMe, 5, "Ann\u2066x\u2069").dump()},
        {"PUT", scoreRecord(kMe, 5, "A\u200eB").dump()},
        {"PUT", scoreRecord(kMe, 5, "A\u200fB").dump()},
        {"PUT", scoreRecord(kMe, 5, "\u061cAnn").dump()},
        {"PATCH", json{{"username", "Ann\u202a"}}.dump()},
        {"PUT", R"({"userID":"alice1","username":"Ann","highscore":5,"postData":true,"a.b":1})"},
        {"PUT", nested.dump()},
        {"PATCH", "5"},
        {"PATCH", R"({"highscore":null})"},
        {"PATCH", R"({"highscore":5,"postData":"x"})"},
    };
    // All of these go to the caller's own record with a good token, which leaves the body as the
    // reason for the 400. The score 2147483648 is one above the largest 32-bit signed integer.
    for (const auto& [m, body] : badBodies)
        cases.push_back({m, mine("/ff_highscore/{me}.json"), body, 400});
    // a lone name write may not leave a record without its name
    cases.push_back({"PUT", mine("/ff_highscore/{me}/username.json"), "null", 400});
    // Answers 403 and not 400, because the record named is not the caller's, even though the name
    // itself would be acceptable.
    cases.push_back({"PUT", mine("/ff_highscore/nobody/username.json"), "\"N\"", 403});
    cases.push_back({"PUT", mine("/ff_highscore/{me}/username.json"), "12", 400});
    cases.push_back(
        {"PUT", mine("/ff_highscore/{me}/username.json"), json("A\u202dB").dump(), 400});
    cases.push_back({"PUT", mine("/ff_highscore/{me}/username.json"), json("A\tB").dump(), 400});
    cases.push_back(
        {"PUT", mine("/ff_highscore/{me}/username.json"), json(std::string(65, 'n')).dump(), 400});
    cases.push_back({"PUT", mine("/items/{me}.json"), itemRecord(kMe, -1).dump(), 400});
    cases.push_back({"PATCH", mine("/items/{me}.json"), R"({"coins":null})", 400});
    // One more than 2147483647, the number of coins that the accepted requests store successfully.
    cases.push_back({"PUT", mine("/items/{me}/coins.json"), "2147483648", 400});
    cases.push_back({"PUT", mine("/items/{me}/gems.json"), "1", 400});

    // size, method, route
    cases.push_back(
        {"PUT", mine("/ff_highscore/{me}.json"), record + std::string(16385, ' '), 413});
    // Spaces alone are not JSON either, so 413 in place of 400 shows that size is judged before
    // content.
    cases.push_back({"PATCH", mine("/items/{me}.json"), std::string(20000, ' '), 413});
    cases.push_back({"POST", mine("/ff_highscore.json"), record, 405});
    cases.push_back({"OPTIONS", mine("/ff_highscore.json"), "", 405});
    cases.push_back({"GET", "/ff_highscore?auth=" + token(kMe), "", 404});
    // Sent without a token, yet the answer is 404 and not 401: an unknown route is refused before
    // any sign-in is asked for.
    cases.push_back({"GET", "/nothing", "", 404});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target + " " + c.body.substr(0, 80));
        const Reply r = call(c.method, c.target, c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        const json answer = r.parsed();
        EXPECT_TRUE(answer.is_object() && answer["error"].is_string()) << r.body;
    }
    // Checked once after all the cases, so a difference here tells that some refused request
    // wrote, but not which one.
    EXPECT_EQ(read("/ff_highscore.json"), before);
    EXPECT_EQ(read("/items/{me}.json"), itemsBefore);
    // The second user was seeded without items, so anything but null means that a denied PUT to
    // that path got through.
    EXPECT_EQ(call("GET", "/items/" + kBob + ".json?auth=" + token(kBob)).parsed(), nullptr);
}

TEST_P(Database, RecordsAndTheirRulesOutliveARestart) {
    // The old server must be gone before start() opens the same data again. The folder, the
    // PostgreSQL cluster and the test's clock stay, so the records must come from the store and
    // new tokens remain valid.
    server.reset();
    start();
    EXPECT_EQ(read("/ff_highscore/{me}.json"), scoreRecord(kMe, 10));
    EXPECT_EQ(read("/items/{me}.json"), itemRecord(kMe, 100));
    EXPECT_EQ(call("GET", "/items/" + kBob + ".json?auth=" + token(kMe)).status, 403);
}

TEST_P(Database, TheLogHasOneLinePerRequestWithoutItsQuery) {
    {
        // Drops the lines of the three seeding writes. The lock is confined to this block because
        // the server's log callback takes the same mutex: holding it during the calls below would
        // block the server's logging.
        std::lock_guard lock(logMutex);
        logLines.clear();
    }
    const std::string t = token(kMe);
    call("GET", "/ff_highscore/" + kMe + ".json?auth=" + t);
    call("PUT", "/ff_highscore/" + kBob + ".json?auth=" + t, "{}");
    call("PUT", "/ff_highscore/" + kMe + ".json?auth=" + t, std::string(17000, ' '));
    std::lock_guard lock(logMutex);
    // Fatal on purpose, since the lines below index the first three entries.
    ASSERT_EQ(logLines.size(), 3u);
    EXPECT_TRUE(logLines[0].starts_with("GET /ff_highscore/alice1.json 200 ")) << logLines[0];
    EXPECT_TRUE(logLines[1].starts_with("PUT /ff_highscore/bob1.json 403 ")) << logLines[1];
    EXPECT_TRUE(logLines[2].starts_with("PUT /ff_highscore/alice1.json 413 ")) << logLines[2];
    for (const std::string& line : logLines) {
        EXPECT_TRUE(line.ends_with(" ms 127.0.0.1")) << line;
        // Looks for the token itself anywhere in the line, so it would be found even if logged
        // outside the path.
        EXPECT_EQ(line.find(t), std::string::npos);
    }
}

}  // namespace
}  // namespace cloudtest
