// The authentication client: sessions, ID tokens held and renewed, the name, sign-out.
#include "services/rest_auth_client.h"

#include <gtest/gtest.h>

#include "tests/services/scripted_http.h"

namespace svc {
namespace {

using nlohmann::json;
using testing::ScriptedHttp;
using testing::Seen;

// The body of a good answer to both a sign-in and a token refresh. Tests that need a broken one
// parse it and change a field.
std::string session(const std::string& idToken, const std::string& refreshToken,
                    double expiresIn = 3600) {
    return json{{"userId", "u1"},
                {"displayName", "Ada"},
                {"idToken", idToken},
                {"refreshToken", refreshToken},
                {"expiresIn", expiresIn}}
        .dump();
}

// The client reads the time through a function over `now`, in seconds, so a test ages a token by
// moving that number. `http` and `now` come before `auth` because the client is built on them.
struct AuthTest : ::testing::Test {
    ScriptedHttp http;
    double now = 1000;
    RestAuthClient auth{http, "http://svc.test", [this] { return now; }};

    // Leaves "id-1" held at time 1000 for 3600 seconds, so it expires at 4600. An ASSERT needs a
    // void function and leaves only this helper, not the test that called it.
    void signIn() {
        Seen<AuthUser> seen;
        auth.signInWithServerAuthCode("code-1", seen.callback());
        http.answer(200, session("id-1", "refresh-1"));
        ASSERT_TRUE(seen.last.completed()) << seen.last.error;
    }
    // The token answered without a request when none is sent, else after `answer`.
    Result<std::string> token(bool force, const std::string& answer = {}) {
        Seen<std::string> seen;
        // A higher count after the call means that a refresh went out; the same count means that
        // the held token serves.
        const size_t before = http.waiting();
        auth.idToken(force, seen.callback());
        EXPECT_EQ(seen.calls, 0) << "answered inside the call";
        if (http.waiting() > before) {
            EXPECT_EQ(http.next().url, "http://svc.test/auth/v1/token");
            EXPECT_EQ(json::parse(http.next().body), (json{{"refreshToken", "refresh-1"}}));
            http.answer(200, answer);
        } else {
            // Without a request there must be no `answer` given either, so a test that expects a
            // refresh fails here when none is sent.
            EXPECT_TRUE(answer.empty()) << "no refresh was asked for";
            // A held token is also answered in a later poll and not inside the call, so callers
            // see one order of events in both cases.
            http.poll();
        }
        EXPECT_EQ(seen.calls, 1);
        return seen.last;
    }
};

TEST_F(AuthTest, SignInRedeemsTheCodeAndMakesTheUserCurrent) {
    EXPECT_FALSE(auth.currentUser());
    Seen<AuthUser> seen;
    auth.signInWithServerAuthCode("code-1", seen.callback());
    EXPECT_EQ(http.next().method, "POST");
    EXPECT_EQ(http.next().url, "http://svc.test/auth/v1/signInWithServerAuthCode");
    EXPECT_EQ(json::parse(http.next().body), (json{{"serverAuthCode", "code-1"}}));
    // Sending the request completes nothing yet; the callback runs when the answer lands.
    EXPECT_EQ(seen.calls, 0);
    http.answer(200, session("id-1", "refresh-1"));
    ASSERT_TRUE(seen.last.completed());
    EXPECT_EQ(seen.last.value.userId, "u1");
    EXPECT_EQ(seen.last.value.displayName, "Ada");
    ASSERT_TRUE(auth.currentUser());
    EXPECT_EQ(auth.currentUser()->userId, "u1");
}

TEST_F(AuthTest, AHeldTokenServesUntilFiveMinutesBeforeItExpiresAndForceAlwaysRefreshes) {
    signIn();
    EXPECT_EQ(token(false).value, "id-1");
    // The clock is now at 4299 and the token has 301 seconds left, one more than the five minutes,
    // so it still serves.
    now += 3600 - 301;
    EXPECT_EQ(token(false).value, "id-1");
    // At 4301 only 299 seconds are left, which makes the next call refresh. "id-2" then counts its
    // 3600 seconds from here, so the call after it needs no request.
    now += 2;  // now it runs out within five minutes
    EXPECT_EQ(token(false, session("id-2", "refresh-1")).value, "id-2");
    EXPECT_EQ(token(false).value, "id-2");
    EXPECT_EQ(token(true, session("id-3", "refresh-1")).value, "id-3");
}

TEST_F(AuthTest, SignOutForgetsAtOnceRevokesInTheBackgroundAndCancelsWhatWasUnderWay) {
    signIn();
    Seen<std::string> refreshing;
    // Forced, because the token just received would otherwise be served without a request and
    // nothing would be under way to cancel.
    auth.idToken(true, refreshing.callback());
    auth.signOut();
    EXPECT_FALSE(auth.currentUser());
    // The unanswered refresh and the revocation that signOut sends. The refresh is older and so is
    // answered first.
    ASSERT_EQ(http.waiting(), 2u);
    http.answer(200, session("id-2", "refresh-1"));
    EXPECT_TRUE(refreshing.last.canceled());
    EXPECT_EQ(http.next().url, "http://svc.test/auth/v1/signOut");
    EXPECT_EQ(json::parse(http.next().body), (json{{"refreshToken", "refresh-1"}}));
    http.answer(200, "{}");
    // The refresh brought a whole new session after the sign-out, and it must not bring the user
    // back.
    EXPECT_FALSE(auth.currentUser());

    // With nobody signed in there is no refresh token to send, so the call ends in a fault without
    // a request.
    const Result<std::string> none = token(false);
    EXPECT_TRUE(none.faulted());

    Seen<AuthUser> late;  // a sign-in answered after a sign-out does not sign anybody in
    auth.signInWithServerAuthCode("code-2", late.callback());
    auth.signOut();
    http.answer(200, session("id-4", "refresh-4"));
    EXPECT_TRUE(late.last.canceled());
    EXPECT_FALSE(auth.currentUser());
}

TEST_F(AuthTest, BrokenAnswersAreFaultsThatNeverRepeatTheCode) {
    json lacking = json::parse(session("id-1", "refresh-1"));
    lacking.erase("refreshToken");
    // A number written as a string is refused and not converted, so a session never starts with an
    // expiry that had to be guessed.
    json badExpiry = json::parse(session("id-1", "refresh-1"));
    badExpiry["expiresIn"] = "3600";
    // The 401 repeats the code in its reason, to show that a server's text is not passed on when
    // it holds what was sent.
    const std::pair<long, std::string> answers[] = {
        {200, "<html>"},
        {200, "{}"},
        {200, "[1,2]"},
        {200, lacking.dump()},
        {200, badExpiry.dump()},
        {401, R"({"error":"code code-1 was used"})"},
        {500, ""},
    };
    for (const auto& [status, body] : answers) {
        Seen<AuthUser> seen;
        auth.signInWithServerAuthCode("code-1", seen.callback());
        http.answer(status, body);
        EXPECT_TRUE(seen.last.faulted()) << body;
        EXPECT_EQ(seen.last.error.find("code-1"), std::string::npos) << seen.last.error;
        // A body that is only partly right must not leave half a session behind.
        EXPECT_FALSE(auth.currentUser()) << body;
    }
}

TEST_F(AuthTest, ProfileUpdateSendsTheTokenAsBearerAndKeepsTheNewName) {
    signIn();
    Seen<Nothing> seen;
    auth.updateDisplayName("نور", seen.callback());
    http.poll();  // the held token is answered first
    // The profile request needs the ID token first, so it goes out only once that poll has
    // delivered the token.
    ASSERT_EQ(http.waiting(), 1u);
    EXPECT_EQ(http.next().url, "http://svc.test/auth/v1/profile");
    EXPECT_EQ(json::parse(http.next().body), (json{{"displayName", "نور"}}));
    const auto& headers = http.next().headers;
    EXPECT_NE(std::find(headers.begin(), headers.end(),
                        std::pair<std::string, std::string>("Authorization", "Bearer id-1")),
              headers.end());
    http.answer(200, R"({"userId":"u1","displayName":"نور"})");
    EXPECT_TRUE(seen.last.completed()) << seen.last.error;
    // The current user takes the new name at once, without another sign-in.
    EXPECT_EQ(auth.currentUser()->displayName, "نور");
}

}  // namespace
}  // namespace svc
