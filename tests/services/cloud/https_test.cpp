// The game's clients and the cloud over HTTPS: a certificate from a test authority made here,
// verified by the client; a certificate it does not trust is refused, and so is a private key
// that other users may read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "cloud/server.h"
#include "engine/platform/http/curl_http_client.h"
#include "services/desktop_games_client.h"
#include "services/rest_auth_client.h"
#include "services/rest_database_client.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/services/scripted_http.h"

namespace svc {
namespace {

using eng::testing::pumpUntil;
using nlohmann::json;
using testing::Seen;

// Runs the cloud server on loopback with TLS and calls it through the curl client. The name given
// here is a file prefix: the tests use "trusted.pem" as the authority a client believes and
// "trusted-server.pem" and "trusted-server.key" for the server. SetUp makes two such sets and
// starts the server from the first, so which authority file a client is built with decides whether
// it connects. Calls answer through callbacks, so each step pumps the client until its answer is
// in before the next one uses it.
bool makeCertificates(const eng::testing::TempFolder& folder, const std::string& name) {
    return eng::testing::makeCertificates(folder.path(name));
}

struct Https : ::testing::Test {
    eng::testing::TempFolder folder;
    // Declared after the folder so that it is destroyed first, while its data directory still
    // exists.
    std::unique_ptr<cloud::Server> server;

    void SetUp() override {
        ASSERT_TRUE(makeCertificates(folder, "trusted"));
        ASSERT_TRUE(makeCertificates(folder, "stranger"));
        server = start(folder.path("trusted-server.key"), error);
        ASSERT_TRUE(server) << error;
    }
    // Answers null on failure, with the reason in `why`. The key is a parameter so that a test can
    // start a second server on the same certificate and data.
    std::unique_ptr<cloud::Server> start(const std::string& key, std::string& why) {
        cloud::ServerOptions options;
        options.dataDir = folder.path("cloud");
        options.tlsCertFile = folder.path("trusted-server.pem");
        options.tlsKeyFile = key;
        return cloud::Server::start(options, why);
    }
    std::string error;
};

TEST_F(Https, TheGameSignsInUploadsAndReadsTheLeaderboard) {
    ASSERT_TRUE(server->url().starts_with("https://127.0.0.1:"));
    eng::CurlHttpClient curl(folder.path("trusted.pem"));
    DesktopGamesClient games(curl, server->url(), folder.path("game"), [] { return "Ada"; });
    RestAuthClient auth(curl, server->url());
    RestDatabaseClient db(curl);
    db.setRoot(server->url());

    // -1 means not answered yet; the callback makes it 0 or 1, which ends the pumping either way.
    int signedIn = -1;
    games.authenticate([&](bool ok) { signedIn = ok; });
    ASSERT_TRUE(pumpUntil(curl, [&] { return signedIn >= 0; }));
    ASSERT_EQ(signedIn, 1);
    Seen<AuthUser> user;
    auth.signInWithServerAuthCode(games.serverAuthCode(), user.callback());
    ASSERT_TRUE(pumpUntil(curl, [&] { return user.calls > 0; }));
    ASSERT_TRUE(user.last.completed()) << user.last.error;
    Seen<std::string> token;
    auth.idToken(false, token.callback());
    ASSERT_TRUE(pumpUntil(curl, [&] { return token.calls > 0; }));
    ASSERT_TRUE(token.last.completed()) << token.last.error;

    const std::string uid = user.last.value.userId;
    const json score = {
        {"userID", uid}, {"username", "Ada"}, {"highscore", 900}, {"postData", true}};
    Seen<Nothing> put;
    db.put({"ff_highscore", uid}, score.dump(), token.last.value, 6, put.callback());
    ASSERT_TRUE(pumpUntil(curl, [&] { return put.calls > 0; }));
    ASSERT_TRUE(put.last.completed()) << put.last.error;
    Seen<json> board;
    db.readOnce({"ff_highscore"}, token.last.value, board.callback());
    ASSERT_TRUE(pumpUntil(curl, [&] { return board.calls > 0; }));
    ASSERT_TRUE(board.last.completed()) << board.last.error;
    // JSON objects compare by content, not by key order. An entry missing under this id would read
    // as null and fail the comparison.
    EXPECT_EQ(board.last.value[uid], score);
}

TEST_F(Https, ACertificateFromAnotherAuthorityIsRefused) {
    // This client believes the second authority, while the server shows a certificate from the
    // first.
    eng::CurlHttpClient curl(folder.path("stranger.pem"));
    bool done = false;
    eng::HttpResponse answer;
    eng::HttpRequest request;
    request.url = server->url() + "ff_highscore.json";
    curl.send(request, [&](const eng::HttpResponse& r) {
        answer = r;
        done = true;
    });
    ASSERT_TRUE(pumpUntil(curl, [&] { return done; }));
    // The handshake fails before there is an HTTP answer, so the refusal shows as a transport
    // error and not as a status.
    EXPECT_FALSE(answer.transportOk);
    EXPECT_NE(answer.error.find("certificate"), std::string::npos) << answer.error;
}

TEST_F(Https, AKeyThatOthersMayReadIsRefusedAtStart) {
    // The running server uses the same data directory, so it is stopped before another start.
    server.reset();
    // SetUp started a server with this very key, so the mode is the one thing that differs: 0644
    // lets the group and others read it.
    ASSERT_EQ(::chmod(folder.path("trusted-server.key").c_str(), 0644), 0);
    EXPECT_FALSE(start(folder.path("trusted-server.key"), error));
    EXPECT_NE(error.find("trusted-server.key has mode 0644, so others may read or change it"),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace svc
