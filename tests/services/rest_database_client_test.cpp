// The database client: URLs, tokens, reads, writes and uploads over REST.
#include "services/rest_database_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tests/services/scripted_http.h"

namespace svc {
namespace {

using nlohmann::json;
using testing::ScriptedHttp;
using testing::Seen;

// Dots are escaped although URLs allow them, so that a key of ".." cannot act as a step up the
// path. A percent sign is escaped as well: "%2F" goes out as "%252F" and is decoded to the same
// key, not to a slash.
TEST(PercentEncoding, KeysKeepOnlyUnreservedCharactersAndNeverADotOrSlash) {
    const std::pair<const char*, const char*> keys[] = {
        {"ff_highscore", "ff_highscore"},
        {"Az09-_~", "Az09-_~"},
        {"a/b", "a%2Fb"},
        {"..", "%2E%2E"},
        {"v1.2", "v1%2E2"},
        {"100%", "100%25"},
        {"%2F", "%252F"},
        {"two words", "two%20words"},
        {"a+b=c&d?e#f", "a%2Bb%3Dc%26d%3Fe%23f"},
        {"نور", "%D9%86%D9%88%D8%B1"},
        {"🍎", "%F0%9F%8D%8E"},
        {"", ""},
    };
    for (const auto& [key, encoded] : keys) EXPECT_EQ(encodePathKey(key), encoded) << key;

    // A query value may keep its dots, since they mean nothing there. A plus becomes %2B and a
    // space %20, because many servers read a bare plus in a query as a space.
    EXPECT_EQ(encodeQueryValue("eyJ.a-b_c~"), "eyJ.a-b_c~");
    EXPECT_EQ(encodeQueryValue("a+b/c= d"), "a%2Bb%2Fc%3D%20d");
}

// The client is held by pointer so that a test can destroy it while the transport lives on, and
// then see what still arrives. The 20 is the timeout in seconds of its reads.
struct DatabaseTest : ::testing::Test {
    ScriptedHttp http;
    std::unique_ptr<RestDatabaseClient> db = std::make_unique<RestDatabaseClient>(http, 20);

    // The root has a port and a path but no slash at its end; the client puts in the one that
    // joins it to the first key.
    DatabaseTest() { db->setRoot("http://db.test:81/root"); }
};

TEST_F(DatabaseTest, UploadIsOnePutWithItsOwnTokenTimeoutAndBody) {
    Seen<Nothing> seen;
    const std::string body = R"({"userID":"u/1","username":"نور","highscore":5,"postData":true})";
    // The 6 is this upload's own timeout and takes the place of the client's 20 seconds.
    db->put({"ff_highscore", "u/1"}, body, "id+token", 6, seen.callback());
    const eng::HttpRequest& sent = http.next();
    EXPECT_EQ(sent.method, "PUT");
    // "u/1" is one key, so its slash is escaped, while the slash between the two keys is a real
    // one. The plus in the token is escaped too, or it could arrive as a space.
    EXPECT_EQ(sent.url, "http://db.test:81/root/ff_highscore/u%2F1.json?auth=id%2Btoken");
    EXPECT_EQ(sent.body, body);
    EXPECT_EQ(sent.timeoutSeconds, 6);
    // The request counts as in flight until its answer has been handled, and the count is back at
    // zero after the callback.
    EXPECT_EQ(db->inFlight(), 1u);
    http.answer(200, body);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.last.completed());
    EXPECT_EQ(db->inFlight(), 0u);
}

TEST_F(DatabaseTest, ReadsAndSingleValueWritesCarryTheTokenTheyAreGiven) {
    Seen<json> read;
    db->readOnce({"ff_highscore"}, "reader.TOKEN", read.callback());
    EXPECT_EQ(http.next().method, "GET");
    EXPECT_EQ(http.next().url, "http://db.test:81/root/ff_highscore.json?auth=reader.TOKEN");
    EXPECT_EQ(http.next().timeoutSeconds, 20);
    http.answer(200, R"({"u1":{"highscore":5}})");
    ASSERT_TRUE(read.last.completed());
    EXPECT_EQ(read.last.value["u1"]["highscore"], 5);

    db->readOnce({"items", "nobody"}, "reader.TOKEN", read.callback());
    // The database answers null for a node that does not exist. That is a completed read of a null
    // value, not a fault.
    http.answer(200, "null");
    ASSERT_TRUE(read.last.completed());
    EXPECT_TRUE(read.last.value.is_null());

    Seen<Nothing> write;
    // An empty token leaves the auth parameter out of the URL altogether, and the text is sent as
    // a JSON string, quotes included.
    db->setValue({"ff_highscore", "u1", "username"}, "نور", "", write.callback());
    EXPECT_EQ(http.next().url, "http://db.test:81/root/ff_highscore/u1/username.json");
    EXPECT_EQ(http.next().body, "\"نور\"");
    http.answer(200, "\"نور\"");
    EXPECT_TRUE(write.last.completed());
}

TEST_F(DatabaseTest, FaultsSayWhyButNeverHoldTheToken) {
    // `says` is a part the error must contain. With `transport` set no answer arrives at all, and
    // `body` is the transport's own message.
    struct Case {
        const char* name;
        bool transport;
        long status;
        std::string body;
        const char* says;
        bool readOnly = false;  // an upload's success does not look at the body
    };
    // The reason from the server is quoted when it can be, as in "HTTP 500 (store failed)". The
    // 401 repeats the token, so there only the status is sure to be in the error. A redirect
    // counts as a fault like any other status outside success.
    const Case cases[] = {
        {"timeout", true, 0, "Operation timed out after 6000 ms", "timed out"},
        {"500", false, 500, R"({"error":"store failed"})", "HTTP 500 (store failed)"},
        {"401 repeating the token", false, 401, R"({"error":"bad auth=id.TOKEN"})", "HTTP 401"},
        {"403 unquotable", false, 403, R"({"error":"line\nbreak"})", "HTTP 403"},
        {"404 page", false, 404, "<html>no</html>", "HTTP 404"},
        {"redirect", false, 302, "", "HTTP 302"},
        {"not JSON", false, 200, "{\"half\":", "not JSON", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen<json> read;
        Seen<Nothing> upload;
        db->readOnce({"ff_highscore"}, "id.TOKEN", read.callback());
        db->put({"items", "u1"}, "{}", "id.TOKEN", 6, upload.callback());
        // The read and the upload both wait, so each case is answered twice, once for each of
        // them.
        for (int i = 0; i < 2; ++i) {
            c.transport ? http.failTransport(c.body) : http.answer(c.status, c.body);
        }
        ASSERT_EQ(read.calls, 1);
        EXPECT_TRUE(read.last.faulted());
        EXPECT_NE(read.last.error.find(c.says), std::string::npos) << read.last.error;
        EXPECT_EQ(read.last.error.find("TOKEN"), std::string::npos) << read.last.error;
        ASSERT_EQ(upload.calls, 1);
        // Only the half JSON with status 200 tells the two apart: the read needs the body and
        // fails, while the upload is done once the status is good.
        EXPECT_EQ(upload.last.faulted(), !c.readOnly);
        EXPECT_EQ(upload.last.error.find("TOKEN"), std::string::npos) << upload.last.error;
    }
}

// A leaderboard is parsed on a thread: its answer comes in a later poll, whole, and a client
// destroyed meanwhile gets nothing.
TEST_F(DatabaseTest, ALargeAnswerIsParsedAwayFromTheFrame) {
    json board = json::object();
    for (int i = 0; i < 3000; ++i) board["user" + std::to_string(i)] = {{"highscore", i}};
    const std::string body = board.dump();
    ASSERT_GT(body.size(), 64u * 1024);
    // Answers one read and polls until its callback has run, with a bound so that a lost answer
    // fails the test instead of hanging it.
    const auto readWhole = [&](const std::string& answer) {
        Seen<json> read;
        db->readOnce({"ff_highscore"}, "reader.TOKEN", read.callback());
        http.answer(200, answer);
        EXPECT_EQ(read.calls, 0) << "parsed inside the frame it landed in";
        for (int i = 0; i < 10'000'000 && read.calls == 0; ++i) {
            http.poll();
            std::this_thread::yield();
        }
        EXPECT_EQ(read.calls, 1);
        return read.last;
    };
    EXPECT_EQ(readWhole(body).value, board);
    // Only the closing brace is missing, so the parser gets through the whole text before it finds
    // the fault.
    const Result<json> broken = readWhole(body.substr(0, body.size() - 1));
    EXPECT_TRUE(broken.faulted());
    EXPECT_NE(broken.error.find("not JSON"), std::string::npos) << broken.error;

    Seen<json> dropped;
    db->readOnce({"ff_highscore"}, "reader.TOKEN", dropped.callback());
    // The answer has landed before the client goes, so what must be dropped here is the parsing of
    // it and no longer a request.
    http.answer(200, body);
    db.reset();
    EXPECT_EQ(http.inFlight(), 0u);
    http.poll();
    EXPECT_EQ(dropped.calls, 0);
}

// This client has no root set, so it cannot form a URL. It reports that as a fault in the next
// poll and sends nothing, which keeps the callback out of the call itself.
TEST_F(DatabaseTest, AnswersComeInALaterPollEvenWithoutARequest) {
    RestDatabaseClient rootless(http);
    Seen<json> read;
    rootless.readOnce({"ff_highscore"}, "", read.callback());
    EXPECT_EQ(read.calls, 0);
    EXPECT_EQ(http.waiting(), 0u);
    http.poll();
    ASSERT_EQ(read.calls, 1);
    EXPECT_TRUE(read.last.faulted());
    EXPECT_NE(read.last.error.find("root"), std::string::npos);
}

TEST_F(DatabaseTest, DestroyingTheClientCancelsItsRequests) {
    Seen<json> read;
    Seen<Nothing> upload;
    db->readOnce({"ff_highscore"}, "reader.TOKEN", read.callback());
    db->put({"items", "u1"}, "{}", "t", 6, upload.callback());
    // A second client on the same transport, without a root, so its read ends in a fault that
    // waits for a poll. It shows that destroying one client leaves the other's work alone.
    RestDatabaseClient rootless(http);
    rootless.readOnce({"x"}, "", read.callback());
    db.reset();
    // What is left is that waiting fault: it counts as in flight although no request was sent for
    // it.
    EXPECT_EQ(http.inFlight(), 1u);
    http.poll();
    // Both reads share one counter, so a canceled read that still answered would make its count
    // two.
    EXPECT_EQ(upload.calls, 0);
    EXPECT_EQ(read.calls, 1);  // only the rootless client's fault
}

}  // namespace
}  // namespace svc
