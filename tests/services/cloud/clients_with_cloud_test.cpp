// The three clients against the real cloud on a loopback port: the sign-in chain, token
// refresh, uploads, node reads and single-value writes, as the game makes them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "cloud/server.h"
#include "engine/platform/http/curl_http_client.h"
#include "services/desktop_games_client.h"
#include "services/rest_auth_client.h"
#include "services/rest_database_client.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/services/scripted_http.h"

namespace svc {
namespace {

using eng::testing::pumpUntil;
using nlohmann::json;
using testing::Seen;

// Forwards to the real client and keeps every request and the status it got, so that a test
// can replay what a client sent.
class Recording final : public eng::HttpClient {
  public:
    // The real client is kept by reference and must outlive this one; the fixture declares curl
    // before http for that reason.
    explicit Recording(eng::HttpClient& real) : real_(real) {}
    struct Exchange {
        eng::HttpRequest request;
        // 0 until the answer is in, so the tests wait for a value other than 0.
        long status = 0;
    };
    // In the order of sending. The records are shared with the callbacks, so a late answer still
    // has a place to write its status, even while the vector grows.
    std::vector<std::shared_ptr<Exchange>> exchanges;

    eng::HttpRequestId send(eng::HttpRequest request, eng::HttpCallback done) override {
        // The request is copied into the record before it is moved on to the real client.
        auto exchange = std::make_shared<Exchange>(Exchange{request, 0});
        exchanges.push_back(exchange);
        return real_.send(std::move(request), [exchange, done](const eng::HttpResponse& r) {
            // The status is stored before the caller's callback runs, so code in that callback
            // already finds it in the record.
            exchange->status = r.status;
            done(r);
        });
    }
    // The remaining calls are passed on unchanged and leave no record; ids and the in-flight count
    // are those of the real client.
    eng::HttpRequestId post(std::function<void()> task) override { return real_.post(task); }
    void cancel(eng::HttpRequestId id) override { real_.cancel(id); }
    void poll() override { real_.poll(); }
    size_t inFlight() const override { return real_.inFlight(); }

    const Exchange* last(const std::string& urlEnd) const {
        // Searches from the newest backwards, so after two sign-ins "auth/v1/token" gives the
        // request of the second. The result is null if nothing matches.
        for (auto it = exchanges.rbegin(); it != exchanges.rend(); ++it)
            if ((*it)->request.url.ends_with(urlEnd)) return it->get();
        return nullptr;
    }

  private:
    eng::HttpClient& real_;
};

// The order of the members matters: the server needs folder and now, http needs curl, and the
// three clients need http and the running server's address.
struct CloudTest : ::testing::Test {
    eng::testing::TempFolder folder;
    std::atomic<int64_t> now{1'900'000'000};  // the server's and the client's clock, in seconds
    // A lambda called on the spot, because the options must be filled in before the start and a
    // failure has to be reported with its reason.
    std::unique_ptr<cloud::Server> server = [this] {
        std::string error;
        cloud::ServerOptions options;
        options.dataDir = folder.path("cloud");
        options.clock = [this] { return now.load(); };
        auto s = cloud::Server::start(options, error);
        if (!s) ADD_FAILURE() << error;
        return s;
    }();
    eng::CurlHttpClient curl;
    Recording http{curl};
    RestDatabaseClient db{http};
    RestAuthClient auth{http, server->url(), [this] { return double(now.load()); }};
    // Held by pointer so that a test can replace it with a second client, as after a restart of
    // the game.
    std::unique_ptr<DesktopGamesClient> games = gamesClient();

    // The address is known only once the server is running, so the root is set here.
    CloudTest() { db.setRoot(server->url()); }

    std::unique_ptr<DesktopGamesClient> gamesClient() {
        // Every client made here gets the same folder, which is how a later one can be recognised
        // as the same player.
        return std::make_unique<DesktopGamesClient>(http, server->url(), folder.path("game"),
                                                    [] { return "Ada"; });
    }
    template <class T>
    Result<T> wait(Seen<T>& seen) {
        EXPECT_TRUE(pumpUntil(curl, [&] { return seen.calls > 0; })) << "no answer";
        // The wait ends at the first answer; this catches a callback that was called twice by
        // then.
        EXPECT_EQ(seen.calls, 1);
        return seen.last;
    }
    bool authenticate() {
        // -1 means no answer yet; the bool then turns it into 0 or 1.
        int result = -1;
        games->authenticate([&](bool ok) { result = ok; });
        EXPECT_TRUE(pumpUntil(curl, [&] { return result >= 0; }));
        return result == 1;
    }
    // The chain of the game's sign-in: games service, then the authentication service, then
    // a fresh ID token.
    std::pair<AuthUser, std::string> signIn() {
        EXPECT_TRUE(authenticate());
        Seen<AuthUser> user;
        auth.signInWithServerAuthCode(games->serverAuthCode(), user.callback());
        EXPECT_TRUE(wait(user).completed()) << user.last.error;
        Seen<std::string> token;
        // true asks for a new token although the sign-in has just happened, so each run of this
        // chain also leaves a token request among the recorded ones.
        auth.idToken(true, token.callback());
        EXPECT_TRUE(wait(token).completed()) << token.last.error;
        return {user.last.value, token.last.value};
    }
    Result<json> read(const NodePath& path, const std::string& token) {
        Seen<json> seen;
        db.readOnce(path, token, seen.callback());
        return wait(seen);
    }
    Result<Nothing> put(const NodePath& path, const json& record, const std::string& token) {
        Seen<Nothing> seen;
        // The 6 is the timeout of this upload in seconds.
        db.put(path, record.dump(), token, 6, seen.callback());
        return wait(seen);
    }
};

TEST_F(CloudTest, SignInThenUploadReadAndRenameAsTheGameDoes) {
    const auto [user, token] = signIn();
    EXPECT_EQ(user.displayName, "Ada");
    EXPECT_EQ(games->userName(), "Ada");
    EXPECT_EQ(auth.currentUser()->userId, user.userId);
    const std::string uid = user.userId;

    const json score = {
        {"userID", uid}, {"username", "Ada"}, {"highscore", 1200}, {"postData", true}};
    EXPECT_TRUE(put({"ff_highscore", uid}, score, token).completed());
    const json items = {{"userID", uid},
                        {"coins", 150},
                        {"yumblerFruits", 5},
                        {"cruncherFruits", 1},
                        {"luckyAmulets", 3}};
    EXPECT_TRUE(put({"items", uid}, items, token).completed());

    const Result<json> board = read({"ff_highscore"}, token);
    ASSERT_TRUE(board.completed()) << board.error;
    EXPECT_EQ(board.value[uid], score);
    EXPECT_EQ(read({"items", uid}, token).value, items);
    EXPECT_TRUE(read({"items", "nobody"}, token).faulted());  // another user's inventory

    Seen<Nothing> renamed;
    // The path goes one level deeper than the record, down to a single field, so only the name is
    // written and not the whole score.
    db.setValue({"ff_highscore", uid, "username"}, "نور", token, renamed.callback());
    EXPECT_TRUE(wait(renamed).completed()) << renamed.last.error;
    EXPECT_EQ(read({"ff_highscore", uid, "username"}, token).value, "نور");

    Seen<Nothing> profile;
    // The account's display name is changed by its own call to the authentication service,
    // separate from the name on the leaderboard.
    auth.updateDisplayName("نور", profile.callback());
    EXPECT_TRUE(wait(profile).completed()) << profile.last.error;
    EXPECT_EQ(auth.currentUser()->displayName, "نور");

    // The token is good but belongs to another user than the node, which gives 403.
    const Result<Nothing> refused = put({"ff_highscore", "someone-else"}, score, token);
    EXPECT_TRUE(refused.faulted());
    EXPECT_NE(refused.error.find("HTTP 403"), std::string::npos) << refused.error;
    // The reverse case: the user's own node, but a token the server did not issue.
    EXPECT_TRUE(put({"ff_highscore", uid}, score, "forged.token.here").faulted());
}

TEST_F(CloudTest, AnExpiringTokenIsRefreshedAndTheCodeServesOnce) {
    const auto [user, token] = signIn();
    Seen<AuthUser> again;
    // The games client still hands out the code that signIn() has already spent, so the second use
    // must fail.
    auth.signInWithServerAuthCode(games->serverAuthCode(), again.callback());
    EXPECT_TRUE(wait(again).faulted());

    now += 3600 - 200;  // the token runs out in 200 s: time for a new one
    Seen<std::string> fresh;
    // false leaves it to the client to decide whether the token it holds will last.
    auth.idToken(false, fresh.callback());
    ASSERT_TRUE(wait(fresh).completed()) << fresh.last.error;
    ASSERT_NE(http.last("auth/v1/token"), nullptr);
    // The clock now stands 3400 + 300 = 3700 s after the sign-in, past the first token's 3600 s,
    // while the second is 300 s old.
    now += 300;  // the first token has expired, the new one has not
    EXPECT_TRUE(read({"ff_highscore"}, token).faulted());
    EXPECT_TRUE(read({"ff_highscore"}, fresh.last.value).completed());
}

TEST_F(CloudTest, AReturningComputerIsTheSamePlayerAndSignOutRevokes) {
    const std::string uid = signIn().first.userId;
    // A new client over the same folder plays the part of the game started again on the same
    // computer.
    games = gamesClient();
    auth.signOut();
    EXPECT_FALSE(auth.currentUser());
    EXPECT_EQ(signIn().first.userId, uid);

    // This is the token request of the second sign-in, so it carries the refresh token of the
    // session that is signed out next.
    const auto* refresh = http.last("auth/v1/token");
    ASSERT_NE(refresh, nullptr);
    const eng::HttpRequest replay = refresh->request;
    auth.signOut();
    // signOut() takes no callback, so the test watches the recorded exchange until it has a status
    // and nothing is in flight.
    ASSERT_TRUE(pumpUntil(curl, [&] {
        const auto* out = http.last("auth/v1/signOut");
        return out && out->status != 0 && curl.inFlight() == 0;
    }));
    EXPECT_EQ(http.last("auth/v1/signOut")->status, 200);
    http.send(replay, [](const eng::HttpResponse&) {});  // the revoked refresh token
    // The replay was sent last, so it is the newest record. Its status is read there, which is why
    // its callback is empty.
    ASSERT_TRUE(pumpUntil(curl, [&] { return http.exchanges.back()->status != 0; }));
    EXPECT_EQ(http.exchanges.back()->status, 401);
}

}  // namespace
}  // namespace svc
