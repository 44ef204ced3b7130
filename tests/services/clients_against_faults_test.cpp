// The three clients over real HTTP against servers that fail in every way we know of: each
// call ends once, soon, in a fault (or false), and no message holds a secret.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/platform/http/curl_http_client.h"
#include "services/desktop_games_client.h"
#include "services/rest_auth_client.h"
#include "services/rest_database_client.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/services/scripted_http.h"

namespace svc {
namespace {

using eng::testing::closedPort;
using eng::testing::HttpServer;
using eng::testing::loopbackUrl;
using eng::testing::pumpUntil;
using eng::testing::RawServer;
using nlohmann::json;
using testing::Seen;

constexpr double kShort = 0.3;  // the mechanism is the point here, not the game's six seconds

// Answers every request under /{status}/ with that status, and under /garbage/ with 200 and
// a body that is not JSON.
void failingRoutes(httplib::Server& server) {
    const auto answer = [](const httplib::Request& req, httplib::Response& res) {
        const std::string first = req.path.substr(1, req.path.find('/', 1) - 1);
        if (first == "garbage") {
            res.set_content("<html>oops</html>", "text/html");
        } else {
            res.status = std::stoi(first);
            res.set_content(R"({"error":"failed on purpose"})", "application/json");
        }
    };
    server.Get(".*", answer);
    server.Put(".*", answer);
    server.Post(".*", answer);
}

struct FaultsTest : ::testing::Test {
    HttpServer server;
    RawServer silent{RawServer::Behaviour::Silent};
    RawServer resetting{RawServer::Behaviour::ResetMidBody};
    eng::testing::TempFolder folder;
    eng::CurlHttpClient http;

    FaultsTest() {
        failingRoutes(server.routes);
        server.start();
    }
};

TEST_F(FaultsTest, EveryCallEndsOnceInAFault) {
    struct Case {
        const char* name;
        std::string url;
        double timeout = 10;  // short only where the wait is the point
    };
    const Case cases[] = {
        {"refused", loopbackUrl(closedPort())}, {"never answers", silent.url(), kShort},
        {"reset in the body", resetting.url()}, {"HTTP 500", server.url() + "500/"},
        {"HTTP 401", server.url() + "401/"},    {"not JSON", server.url() + "garbage/"},
    };
    for (const auto& [name, url, timeout] : cases) {
        SCOPED_TRACE(name);
        eng::LogCapture log;
        RestDatabaseClient db(http, timeout);
        db.setRoot(url);
        RestAuthClient auth(http, url, RestAuthClient::steadySeconds, timeout);
        DesktopGamesClient games(
            http, url, folder.root(), [] { return "Ada"; }, timeout);

        Seen<json> read;
        Seen<Nothing> upload;
        Seen<AuthUser> signIn;
        int authenticated = 0, authenticateCalls = 0;
        db.readOnce({"ff_highscore"}, "read.SECRET", read.callback());
        db.put({"items", "u1"}, "{}", "put.SECRET", timeout, upload.callback());
        auth.signInWithServerAuthCode("code.SECRET", signIn.callback());
        games.authenticate([&](bool ok) {
            ++authenticateCalls;
            authenticated = ok;
        });
        ASSERT_TRUE(pumpUntil(http, [&] {
            return read.calls && signIn.calls && authenticateCalls && http.inFlight() == 0;
        }));
        http.poll();

        EXPECT_EQ(read.calls, 1);
        EXPECT_TRUE(read.last.faulted());
        EXPECT_EQ(upload.calls, 1);
        // an upload's success does not look at the body
        EXPECT_EQ(upload.last.faulted(), std::string(name) != "not JSON");
        EXPECT_EQ(signIn.calls, 1);
        EXPECT_TRUE(signIn.last.faulted());
        EXPECT_EQ(authenticateCalls, 1);
        EXPECT_FALSE(authenticated);
        for (const std::string& text : {read.last.error, upload.last.error, signIn.last.error}) {
            EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
        }
        for (const eng::LogLine& line : log.lines()) {
            EXPECT_EQ(line.message.find("SECRET"), std::string::npos) << line.message;
        }
    }
}

// The upload gives up after its own timeout, not the client's.
TEST_F(FaultsTest, AnUploadKeepsToItsOwnTimeout) {
    RestDatabaseClient db(http, 600);
    db.setRoot(silent.url());
    Seen<Nothing> upload;
    db.put({"items", "u1"}, "{}", "t", kShort, upload.callback());
    ASSERT_TRUE(pumpUntil(
        http, [&] { return upload.calls > 0; }, 5));
    EXPECT_TRUE(upload.last.faulted());
    EXPECT_NE(upload.last.error.find("timed out"), std::string::npos) << upload.last.error;
}

}  // namespace
}  // namespace svc
