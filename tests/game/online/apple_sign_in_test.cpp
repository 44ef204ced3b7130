// The Apple sign-in screen over a scripted Apple client: every way through it.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/storage/memory_settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "game/online/main_menu.h"
#include "tests/game/online/fake_apple_sign_in.h"

namespace game::testing {
namespace {

// Drives MainMenu through its sign-in paths with fakes for the platform, the Apple client and the
// sign-in service, then checks the two panels, their texts, the remembered id and the log. open
// passes a script for the client to the platform, builds the screen as scene 12 and runs frames.
// Answers from the client arrive a frame after the request, while a sign-in with the service stays
// pending until the test calls auth.finish.
constexpr double kFrame = 1.0 / 30.0;
using State = svc::AppleCredentialState;

// The true flag marks an Apple ID credential. The bytes spell id-tok and code, which lets tests
// recognise them in what the service receives and search for them in the log.
svc::AppleCredential appleId(const std::string& user) {
    return {user, true, {'i', 'd', '-', 't', 'o', 'k'}, {'c', 'o', 'd', 'e'}};
}

// Each open fills menu and the widget pointers anew, while settings, auth and log last for the
// whole test. A test that opens the screen several times therefore has to reset the remembered id
// itself where it matters.
struct AppleSignInTest : ::testing::Test {
    eng::Engine engine{4};
    eng::MemorySettingsStore settings;
    FakeApplePlatform platform;
    FakeAppleAuth auth;
    MainMenu* menu = nullptr;
    eng::TextLabel *status = nullptr, *loading = nullptr;
    eng::Button* signIn = nullptr;
    eng::LogCapture log;

    void SetUp() override {
        engine.platform().settings = &settings;
        MainMenu::platform = &platform;
        MainMenu::authService = &auth;
    }
    // The two statics point at members of this fixture, so they must be cleared before it is
    // destroyed.
    void TearDown() override {
        MainMenu::platform = nullptr;
        MainMenu::authService = nullptr;
    }
    // Opens the screen with the client scripted by `script`, and runs `n` frames.
    void open(const std::function<void(FakeAppleClient&)>& script = {}, int n = 2) {
        platform.prepare = script;
        engine.registry().add(12, "apple", [this](eng::Scene& s) {
            menu = s.create("MainMenu")->addComponent<MainMenu>();
            status = s.create("DisplayText")->addComponent<eng::TextLabel>();
            eng::GameObject* login = s.create("LoginMenu");
            signIn = s.create("signIn", login)->addComponent<eng::Button>();
            eng::GameObject* message = s.create("loadingMessage", login);
            loading = s.create("text", message)->addComponent<eng::TextLabel>();
            // The values go in by position, so their order has to follow the fields of LoginMenu.
            menu->LoginMenu = {login, signIn, message, loading, s.create("icon", login)};
            menu->GameMenu.parent = s.create("GameMenu");
            menu->GameMenu.appleUserIdText =
                s.create("id", menu->GameMenu.parent.get())->addComponent<eng::TextLabel>();
        });
        engine.loadSceneNow(12);
        // Two frames by default: the first sends the request and the second brings the answer.
        // Tests pass 0 to look at the screen in between.
        frames(n);
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    bool ready() const {  // the enabled sign-in button, nothing loading
        return menu->LoginMenu.parent->activeSelf() && !menu->GameMenu.parent->activeSelf() &&
               signIn->gameObject().activeSelf() && signIn->interactable &&
               !menu->LoginMenu.loadingMessage->activeSelf();
    }
    bool account(const std::string& id) const {
        return !menu->LoginMenu.parent->activeSelf() && menu->GameMenu.parent->activeSelf() &&
               menu->GameMenu.appleUserIdText->text() == id;
    }
    // The fallback text makes a missing key look different from an id that was stored empty.
    std::string remembered() const {
        return settings.getString(MainMenu::AppleUserIdKey, "(none)");
    }
    bool logged(eng::LogLevel level, const char* fragment) const {
        return log.contains(level, fragment);
    }
    // The search for code covers every captured line, so even an ordinary log message that
    // contains this word would fail here.
    void expectNoSecretLogged() const {
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.message.find("id-tok"), std::string::npos) << line.message;
            EXPECT_EQ(line.message.find("code"), std::string::npos) << line.message;
        }
        EXPECT_EQ(status->text().find("id-tok"), std::string::npos);
    }
};

TEST_F(AppleSignInTest, WithoutAppleSignInTheScreenSaysSoAndDoesNothingElse) {
    svc::AppleSignInPlatform* none = nullptr;
    // Covers a platform that reports no support and no platform at all. The cast gives both list
    // elements the same pointer type, which the loop needs.
    for (svc::AppleSignInPlatform* p : {static_cast<svc::AppleSignInPlatform*>(&platform), none}) {
        platform.supported = false;
        MainMenu::platform = p;
        open();
        EXPECT_EQ(menu->_appleAuthManager, nullptr);
        EXPECT_EQ(status->text(), "Started");
        EXPECT_EQ(loading->text(), "Unsupported platform");
        EXPECT_TRUE(menu->LoginMenu.loadingMessage->activeSelf());
        EXPECT_FALSE(signIn->gameObject().activeSelf());
        EXPECT_FALSE(signIn->interactable);
        EXPECT_FALSE(menu->GameMenu.parent->activeSelf());
        engine.registry().remove(12);
    }
    // Holds for both rounds: the screen must find out that sign-in is unsupported without creating
    // a client.
    EXPECT_EQ(platform.client, nullptr);
}

TEST_F(AppleSignInTest, ARememberedIdStillAuthorizedGoesStraightToTheAccountWithoutSigningIn) {
    settings.setString(MainMenu::AppleUserIdKey, "apple-7");
    // Runs no frames yet, so that the checking message can be seen before the answer replaces it.
    open([](FakeAppleClient& c) { c.credentialState = State::Authorized; }, 0);
    frames();  // the first frame asks
    EXPECT_EQ(loading->text(), "Checking Apple Credentials");
    EXPECT_FALSE(signIn->interactable);
    frames();  // the answer comes
    EXPECT_TRUE(account("apple-7"));
    // The account is shown from the remembered id alone, so there is no credential to keep.
    EXPECT_FALSE(menu->GameMenu.credential);
    // The list must match exactly, which also rules out a quick login or a full sign-in.
    EXPECT_EQ(platform.client->calls, std::vector<std::string>{"state apple-7"});
    EXPECT_EQ(auth.signIns, 0);
    EXPECT_EQ(remembered(), "apple-7");
}

TEST_F(AppleSignInTest, ARememberedIdRevokedOrNotFoundIsForgottenAndTheButtonOffered) {
    for (State s : {State::Revoked, State::NotFound}) {
        // Stored again in each round, because the round before ends with the id forgotten.
        settings.setString(MainMenu::AppleUserIdKey, "apple-7");
        open([s](FakeAppleClient& c) { c.credentialState = s; });
        EXPECT_TRUE(ready());
        EXPECT_EQ(remembered(), "(none)");
        engine.registry().remove(12);
    }
}

TEST_F(AppleSignInTest, ATransferredCredentialKeepsCheckingAndAnErrorOffersTheButtonKeepingTheId) {
    settings.setString(MainMenu::AppleUserIdKey, "apple-7");
    // Four frames, twice the usual number, show that the screen is still checking well after the
    // answer has come.
    open([](FakeAppleClient& c) { c.credentialState = State::Transferred; }, 4);
    EXPECT_EQ(loading->text(), "Checking Apple Credentials");
    EXPECT_FALSE(signIn->interactable);
    engine.registry().remove(12);
    // A string in place of a state makes the check fail with that text. The id stored at the start
    // is still there, so this second screen asks about it again.
    open([](FakeAppleClient& c) { c.credentialState = std::string("keychain locked"); });
    EXPECT_TRUE(ready());
    EXPECT_TRUE(logged(eng::LogLevel::Warning,
                       "Error while trying to get credential state keychain locked"));
    EXPECT_EQ(remembered(), "apple-7");
}

TEST_F(AppleSignInTest,
       AQuickLoginWithAnAppleIdRemembersItShowsTheAccountAndSignsInWithTheService) {
    open([](FakeAppleClient& c) { c.quickLoginAnswer = appleId("apple-9"); }, 0);
    frames();
    EXPECT_EQ(loading->text(), "Attempting Quick Login");
    frames();
    EXPECT_TRUE(account("apple-9"));
    ASSERT_TRUE(menu->GameMenu.credential);
    EXPECT_EQ(remembered(), "apple-9");
    EXPECT_EQ(status->text(), "3");
    // The service has been asked but has not answered, and the account is already showing: the
    // screen does not wait for it.
    ASSERT_EQ(auth.signIns, 1);
    EXPECT_EQ(auth.idToken, "id-tok");
    EXPECT_EQ(auth.accessToken, "code");
    // No frame follows, so the status text and the log lines must be written within this call.
    auth.finish(svc::Result<svc::AuthUser>::done({"uid-1", "Dana"}));
    EXPECT_EQ(status->text(), "User1: Dana , ID1: uid-1");
    EXPECT_TRUE(
        logged(eng::LogLevel::Info, "SignInOnClick: User signed in successfully: Dana (uid-1)"));
    EXPECT_TRUE(logged(eng::LogLevel::Info, "User1: Dana , ID1: uid-1"));
    EXPECT_TRUE(account("apple-9"));
    expectNoSecretLogged();
}

TEST_F(AppleSignInTest, AServiceSignInThatEndsBadlyOnlyLogsAndSaysSo) {
    struct Case {
        svc::Result<svc::AuthUser> result;
        const char *line, *status;
    };
    const Case cases[] = {
        {svc::Result<svc::AuthUser>::cancel(), "SignInOnClick was canceled.", "Firebase Canceled"},
        {svc::Result<svc::AuthUser>::fault("401 bad credential"),
         "SignInOnClick encountered an error: 401 bad credential", "Firebase Error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The round before remembered apple-9. Left in place, it would send the screen to the
        // credential check and not to the quick login this test needs.
        settings.remove(MainMenu::AppleUserIdKey);
        open([](FakeAppleClient& f) { f.quickLoginAnswer = appleId("apple-9"); });
        auth.finish(c.result);
        EXPECT_TRUE(logged(eng::LogLevel::Error, c.line));
        EXPECT_EQ(status->text(), c.status);
        // A cancelled or failed service sign-in changes only the status text and the log; the
        // account stays on screen.
        EXPECT_TRUE(account("apple-9"));
        engine.registry().remove(12);
    }
}

TEST_F(AppleSignInTest, AQuickLoginWithAnotherCredentialShowsTheAccountAndNothingMore) {
    open([](FakeAppleClient& c) {
        // The false flag marks a credential that is not an Apple ID, so its user is shown but
        // neither remembered nor passed to the service.
        c.quickLoginAnswer = svc::AppleCredential{"pw-user", false, {}, {}};
    });
    EXPECT_TRUE(account("pw-user"));
    EXPECT_EQ(remembered(), "(none)");
    EXPECT_EQ(auth.signIns, 0);
}

TEST_F(AppleSignInTest, AFailedQuickLoginOffersTheButtonWhichSignsInAndRemembers) {
    open([](FakeAppleClient& c) {
        // The quick login fails with this text and the button sign-in succeeds, so a single screen
        // goes through both.
        c.quickLoginAnswer = std::string("no credential");
        c.loginAnswer = appleId("apple-3");
    });
    EXPECT_TRUE(logged(eng::LogLevel::Warning, "Quick Login Failed no credential"));
    ASSERT_TRUE(ready());
    menu->SignInWithAppleButtonPressed();
    EXPECT_EQ(loading->text(), "Signing In with Apple");
    EXPECT_FALSE(signIn->interactable);
    frames();
    // Stops the test if no sign-in was requested, since the next line reads through loginOptions.
    ASSERT_TRUE(platform.client->loginOptions);
    EXPECT_TRUE(platform.client->loginOptions->fullName && platform.client->loginOptions->email);
    EXPECT_TRUE(account("apple-3"));
    EXPECT_EQ(status->text(), "Cred");
    EXPECT_EQ(remembered(), "apple-3");
    EXPECT_EQ(auth.signIns, 1);
    expectNoSecretLogged();
}

TEST_F(AppleSignInTest, AFailedButtonSignInOffersTheButtonAgain) {
    // The string makes the sign-in fail, and its text must appear at the end of the warning.
    open([](FakeAppleClient& c) { c.loginAnswer = std::string("user canceled"); });
    menu->SignInWithAppleButtonPressed();
    frames();
    EXPECT_TRUE(logged(eng::LogLevel::Warning, "Sign in with Apple failed user canceled"));
    EXPECT_TRUE(ready());
    EXPECT_EQ(remembered(), "(none)");
}

TEST_F(AppleSignInTest, RevokedCredentialsWhileSignedInForgetTheIdAndOfferTheButton) {
    settings.setString(MainMenu::AppleUserIdKey, "apple-7");
    // Opened without a script: the fake's own answer authorises the remembered id, which the next
    // line confirms before the revocation is tested.
    open();
    ASSERT_TRUE(account("apple-7"));
    platform.client->revoke("user signed out in Settings");
    // The revocation reaches the menu during a frame, so the checks have to wait for this one.
    frames();
    EXPECT_TRUE(
        logged(eng::LogLevel::Info, "Received revoked callback user signed out in Settings"));
    EXPECT_TRUE(ready());
    EXPECT_EQ(remembered(), "(none)");
}

}  // namespace
}  // namespace game::testing
