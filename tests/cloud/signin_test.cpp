// The games service and the authentication service over HTTP: a computer registers its device
// secret, proves it for one-time auth codes, and signs in for ID tokens and refresh tokens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "cloud/crypto.h"
#include "cloud_fixture.h"

namespace cloudtest {
namespace {

// The helpers form a chain: authenticate yields an auth code, signIn trades it for a session, and
// putScore and bearer spend the session's ID token. The base supplies the request call, the clock
// `now` that tests move forward, and the captured log lines.
class SignIn : public OnEachStore<CloudTest> {
  protected:
    Reply post(const std::string& path, const json& body,
               const std::vector<std::string>& headers = {}) {
        return call("POST", path, body.dump(), headers);
    }
    // Registers a computer and proves its secret; the answer holds a fresh auth code.
    json authenticate(const std::string& secret, const std::string& name) {
        // Registering a known secret gives the same player again, so a test may call this
        // repeatedly with one secret and collect several codes.
        const Reply reg = post("/games/v1/register", {{"deviceSecret", secret}, {"name", name}});
        // A fatal assertion needs a function returning void, so a failure here is recorded and the
        // helper goes on.
        EXPECT_EQ(reg.status, 200) << reg.body;
        const Reply auth = post(
            "/games/v1/authenticate",
            {{"playerId", reg.parsed()["playerId"]}, {"deviceSecret", secret}, {"name", name}});
        EXPECT_EQ(auth.status, 200) << auth.body;
        return auth.parsed();
    }
    Reply signIn(const json& code) {
        return post("/auth/v1/signInWithServerAuthCode", {{"serverAuthCode", code}});
    }
    // The token travels in the query here and in a header with bearer, so between them the tests
    // cover both ways of presenting it.
    Reply putScore(const json& session, int highscore) {
        const std::string uid = session["userId"];
        return call("PUT",
                    "/ff_highscore/" + uid + ".json?auth=" + session["idToken"].get<std::string>(),
                    scoreRecord(uid, highscore).dump());
    }
    static std::vector<std::string> bearer(const json& session) {
        return {"Authorization: Bearer " + session["idToken"].get<std::string>()};
    }

    // Drawn anew for each test, since every test gets its own fixture object.
    const std::string secret = cloud::base64url(cloud::randomBytes(32));
};
ON_EACH_STORE(SignIn);

TEST_P(SignIn, TheWholeChainFromDeviceSecretToAWriteAndBack) {
    const json first =
        post("/games/v1/register", {{"deviceSecret", secret}, {"name", "Ann"}}).parsed();
    const json again =
        post("/games/v1/register", {{"deviceSecret", secret}, {"name", "Other"}}).parsed();
    // The whole answers are compared, so the different name in the second registration must not
    // show in its answer.
    EXPECT_EQ(again, first) << "the same computer is the same player";

    // The name sent with the proof takes effect, although the player was first registered as Ann.
    const json auth = authenticate(secret, "Ann Lee");
    EXPECT_EQ(auth["playerName"], "Ann Lee");
    const Reply signedIn = signIn(auth["serverAuthCode"]);
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    const json session = signedIn.parsed();
    EXPECT_EQ(session["displayName"], "Ann Lee");
    EXPECT_EQ(session["expiresIn"], 3600);
    // Checks the token without the server, using the fixture's key and clock, and expects the user
    // id back.
    EXPECT_EQ(cloud::verifyIdToken(kKey, session["idToken"].get<std::string>(), now),
              session["userId"].get<std::string>());

    EXPECT_EQ(signIn(auth["serverAuthCode"]).status, 401) << "an auth code works once";
    EXPECT_EQ(putScore(session, 12).status, 200);

    // the same player signing in again is the same user
    const json later = signIn(authenticate(secret, "Ann Lee")["serverAuthCode"]).parsed();
    EXPECT_EQ(later["userId"], session["userId"]);
    // Each sign-in hands out a refresh token of its own, even for the same user.
    EXPECT_NE(later["refreshToken"], session["refreshToken"]);

    const Reply user = call("GET", "/auth/v1/user", "", bearer(session));
    EXPECT_EQ(user.parsed(), (json{{"userId", session["userId"]}, {"displayName", "Ann Lee"}}));
    // The session's ID token stays valid across the change of name, and the next read with it
    // shows the new one.
    const Reply profile = post("/auth/v1/profile", {{"displayName", "Annie"}}, bearer(session));
    EXPECT_EQ(profile.parsed(), (json{{"userId", session["userId"]}, {"displayName", "Annie"}}));
    EXPECT_EQ(call("GET", "/auth/v1/user", "", bearer(session)).parsed()["displayName"], "Annie");
    // a name that hides controls or reorders what follows it is refused, saying why
    for (const char* name : {"Ann\u202e", "A\u2067B", "Ann\r"}) {
        // U+202E overrides the text direction, U+2067 opens a right-to-left isolate and the last
        // name ends in a carriage return. The read after the loop checks that none of them
        // replaced "Annie".
        const Reply refused = post("/auth/v1/profile", {{"displayName", name}}, bearer(session));
        EXPECT_EQ(refused.status, 400) << name;
        EXPECT_NE(refused.parsed().value("error", "").find("displayName must not hold"),
                  std::string::npos)
            << refused.body;
    }
    EXPECT_EQ(call("GET", "/auth/v1/user", "", bearer(session)).parsed()["displayName"], "Annie");
}

TEST_P(SignIn, ProvingTheSecretFailsForAWrongSecretOrPlayer) {
    const json reg =
        post("/games/v1/register", {{"deviceSecret", secret}, {"name", "Ann"}}).parsed();
    // Well formed but never registered, so it must fail as a wrong secret (401) and not as a
    // malformed one (400).
    const std::string other = cloud::base64url(cloud::randomBytes(32));
    // 401 is for well-formed proof that does not match, with the same status for a wrong secret
    // and an unknown player. 400 is for a body that breaks the format: a padded or 5-byte secret,
    // a missing name, one of 65 characters, a number as the id, or a name holding a direction mark
    // or an escape character.
    const struct {
        json body;
        int status;
    } cases[] = {
        {{{"playerId", reg["playerId"]}, {"deviceSecret", other}, {"name", "Ann"}}, 401},
        {{{"playerId", "nobody"}, {"deviceSecret", secret}, {"name", "Ann"}}, 401},
        {{{"playerId", reg["playerId"]}, {"deviceSecret", secret + "="}, {"name", "Ann"}}, 400},
        {{{"playerId", reg["playerId"]},
          {"deviceSecret", cloud::base64url("short")},
          {"name", "Ann"}},
         400},
        {{{"playerId", reg["playerId"]}, {"deviceSecret", secret}}, 400},
        {{{"playerId", reg["playerId"]}, {"deviceSecret", secret}, {"name", std::string(65, 'x')}},
         400},
        {{{"playerId", 5}, {"deviceSecret", secret}, {"name", "Ann"}}, 400},
        {{{"playerId", reg["playerId"]}, {"deviceSecret", secret}, {"name", "Ann\u200f"}}, 400},
        {{{"playerId", reg["playerId"]}, {"deviceSecret", secret}, {"name", "\x1b[2JAnn"}}, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        EXPECT_EQ(post("/games/v1/authenticate", c.body).status, c.status);
    }
    // Goes through call because post serializes a JSON value and so could not send this cut-off
    // text.
    EXPECT_EQ(call("POST", "/games/v1/authenticate", "{").status, 400);
    // Registration checks names too, so a bad one cannot enter before the first proof.
    EXPECT_EQ(post("/games/v1/register", {{"deviceSecret", other}, {"name", "\u202dAnn"}}).status,
              400);
    // A known path with the wrong method is told apart from a path that does not exist.
    EXPECT_EQ(call("GET", "/games/v1/authenticate").status, 405);
    EXPECT_EQ(call("POST", "/games/v1/nothing", "{}").status, 404);
}

TEST_P(SignIn, AnAuthCodeExpiresAfterFiveMinutes) {
    // Both codes are issued at the same clock time T, and the second does not cancel the first.
    // One is tried at T+299 and passes, the other at T+300 and fails, so the lifetime ends exactly
    // at 300 seconds.
    const json late = authenticate(secret, "Ann");
    const json inTime = authenticate(secret, "Ann");
    now += 299;
    EXPECT_EQ(signIn(inTime["serverAuthCode"]).status, 200);
    now += 1;
    EXPECT_EQ(signIn(late["serverAuthCode"]).status, 401);
    EXPECT_EQ(signIn("made-up").status, 401);
}

// Sixteen clients race for one code. Looking it up and marking it used must be a single step in
// the store, or two of them could both find it unused.
TEST_P(SignIn, AnAuthCodeRedeemedByManyAtOnceSignsInExactlyOne) {
    const json code = authenticate(secret, "Ann")["serverAuthCode"];
    std::atomic<int> signedIn{0}, refused{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 16; ++i) {
        clients.emplace_back([&] {
            const int status = signIn(code).status;
            // The conditional picks one of the two atomics itself, not a copy, so the increment is
            // safe across threads. Anything but 200 counts as refused.
            ++(status == 200 ? signedIn : refused);
        });
    }
    // The threads hold references to the locals above, so they must end before the counts are read
    // and the test returns.
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(signedIn, 1);
    EXPECT_EQ(refused, 15);
}

TEST_P(SignIn, AnExpiredIdTokenIsRefreshedUntilSignOutRevokesTheRefreshToken) {
    const json session = signIn(authenticate(secret, "Ann")["serverAuthCode"]).parsed();
    const json refreshBody = {{"refreshToken", session["refreshToken"]}};
    // Exactly the 3600 seconds a session is promised: the ID token is already refused at that
    // second, in the query and in the header alike.
    now += 3600;
    EXPECT_EQ(putScore(session, 1).status, 401);
    EXPECT_EQ(call("GET", "/auth/v1/user", "", bearer(session)).status, 401);

    const Reply refreshed = post("/auth/v1/token", refreshBody);
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_EQ(refreshed.parsed()["userId"], session["userId"]);
    // The refreshed answer has the user id and ID token under the same names as a sign-in, so it
    // can serve as a session.
    EXPECT_EQ(putScore(refreshed.parsed(), 1).status, 200);

    EXPECT_EQ(post("/auth/v1/signOut", refreshBody).parsed(), json::object());
    // Once revoked, the refresh token is treated like one that never existed: refreshing and
    // signing out again both give 401.
    EXPECT_EQ(post("/auth/v1/token", refreshBody).status, 401);
    EXPECT_EQ(post("/auth/v1/signOut", refreshBody).status, 401);
    EXPECT_EQ(post("/auth/v1/token", {{"refreshToken", "made-up"}}).status, 401);
}

TEST_P(SignIn, NoSecretReachesTheLog) {
    const json auth = authenticate(secret, "Ann");
    const json session = signIn(auth["serverAuthCode"]).parsed();
    post("/auth/v1/token", {{"refreshToken", session["refreshToken"]}});
    call("GET", "/auth/v1/user", "", bearer(session));
    // Here the token is part of the URL, so a log line that copied the full request target would
    // give it away.
    call("GET", "/items/x.json?auth=" + session["idToken"].get<std::string>());
    const std::string secrets[] = {secret, auth["serverAuthCode"], session["idToken"],
                                   session["refreshToken"]};
    // The server's threads may write to the log lines too, so the lock is held for the count and
    // the whole search.
    std::lock_guard lock(logMutex);
    // authenticate sends two requests and the four after it one each, which makes six lines. The
    // count also keeps the search below from passing on an empty log.
    EXPECT_EQ(logLines.size(), 6u);
    for (const std::string& line : logLines) {
        for (const std::string& s : secrets) EXPECT_EQ(line.find(s), std::string::npos) << line;
    }
}

// Uses no fixture because it must start the server twice on one data directory, with no secret
// file set, so that the server makes its own key.
TEST(SigningKey, AGeneratedKeyIsKeptPrivateAndOutlivesARestart) {
    TempDir dir;
    cloud::ServerOptions options;
    options.dataDir = dir.file("data");
    options.clock = [] { return std::int64_t(1'800'000'000); };
    std::string error;
    auto server = cloud::Server::start(options, error);
    ASSERT_TRUE(server) << error;
    const std::string uid = "u1";
    const std::string path = "/items/u1.json";
    // The first server has to be gone before a second one opens the same directory.
    server.reset();

    struct stat info {};
    ASSERT_EQ(::stat(dir.file("data/signing.key").c_str(), &info), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    std::ifstream in(dir.file("data/signing.key"), std::ios::binary);
    const std::string key((std::istreambuf_iterator<char>(in)), {});

    server = cloud::Server::start(options, error);
    ASSERT_TRUE(server) << error;
    // Signed here with the bytes read from the file, at the server's fixed time. The second server
    // accepts it only if it loaded that key instead of making a new one. Nothing was stored at
    // this path, so 200 is also the answer for an absent item.
    const std::string token = cloud::signIdToken(key, uid, 1'800'000'000);
    EXPECT_EQ(httpRequest(server->port(), "GET", path + "?auth=" + token).status, 200);
}

TEST(SigningKey, ASecretFileOfFewerThan32BytesIsRefusedAtStart) {
    TempDir dir;
    // With its newline this file is 32 bytes long, yet it must be refused: the line ending does
    // not count towards the key. The other file has 32 bytes before its line ending and just
    // passes.
    writePrivate(dir.file("short"), std::string(31, 'k') + "\n");
    writePrivate(dir.file("exact"), std::string(32, 'k') + "\r\n");
    cloud::ServerOptions options;
    options.dataDir = dir.file("data");
    options.clock = [] { return std::int64_t(1'800'000'000); };
    std::string error;
    options.secretFile = dir.file("short");
    EXPECT_FALSE(cloud::Server::start(options, error));
    EXPECT_NE(error.find("fewer than 32 bytes"), std::string::npos) << error;
    // The message may say what is wrong with the key but must not quote any of it.
    EXPECT_EQ(error.find("kkkk"), std::string::npos);
    options.secretFile = dir.file("missing");
    EXPECT_FALSE(cloud::Server::start(options, error));

    options.secretFile = dir.file("exact");
    auto server = cloud::Server::start(options, error);
    ASSERT_TRUE(server) << error;
    // The token is signed with the 32 letters alone, so its acceptance shows that the server
    // dropped both the carriage return and the newline from the key.
    const std::string token = cloud::signIdToken(std::string(32, 'k'), "u1", 1'800'000'000);
    EXPECT_EQ(httpRequest(server->port(), "GET", "/items/u1.json?auth=" + token).status, 200);
}

}  // namespace
}  // namespace cloudtest
