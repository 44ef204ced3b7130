// The Apple sign-in screen: the stored user id, the quick login and a fresh credential.
#include "game/online/main_menu.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/show.h"
#include "engine/platform/storage/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "game/localization/localization_manager.h"

namespace game {

namespace {

// Signs the player in with Apple and switches between a login panel and an account panel. start()
// finds the status label, makes the client where the platform supports it, then picks the first
// step: check a remembered user id, or try a quick login. Callbacks then open the account panel or
// bring back the login panel with its button enabled. update() drives the client, and a null
// client stands for an unsupported platform throughout. An Apple ID credential also goes to the
// authentication service, whose answer is logged and shown as status text but leaves the panels as
// they are.
constexpr float kIconTurnsPerSecond = 0.8f;

// The string table's text for a message of this screen; the English wording without a table.
std::string localizedMessage(const char* key, const std::string& english) {
    // English is the fallback twice over: when there is no manager yet, and when the table lacks
    // the key.
    if (const LocalizationManager* m = LocalizationManager::instance.get())
        if (const std::string* text = m->find(key)) return *text;
    return english;
}

std::string text(const std::vector<uint8_t>& utf8) {
    return {utf8.begin(), utf8.end()};
}

}  // namespace

void MainMenu::start() {
    // The label is looked up before the first status() call, which would otherwise show nothing.
    // Without such an object displayText stays null and status() does nothing.
    if (eng::GameObject* label = engine().find("DisplayText"))
        displayText = label->getComponent<eng::TextLabel>();
    status("apple.started", "Started");
    // Must come before InitializeLoginMenu(), which reads a null client as an unsupported
    // platform.
    if (platform && platform->isSupported()) _appleAuthManager = platform->createClient();
    InitializeLoginMenu();
}

void MainMenu::update() {
    if (_appleAuthManager) _appleAuthManager->update();
    if (eng::GameObject* icon = LoginMenu.loadingIcon.get())
        icon->transform().localRotation -=
            float(360.0 * kIconTurnsPerSecond * engine().time().deltaTime());
}

eng::SettingsStore* MainMenu::settings() const {
    return engine().platform().settings;
}

void MainMenu::forgetUserId() {
    if (eng::SettingsStore* store = settings()) store->remove(AppleUserIdKey);
}

// With a null key the text is shown as given, without a look in the string table; progress marks
// and the signed-in user's line use this.
void MainMenu::status(const char* key, const std::string& english) {
    if (displayText) displayText->setText(key ? localizedMessage(key, english) : english);
}

void MainMenu::InitializeLoginMenu() {
    eng::show(LoginMenu.parent, true);
    eng::show(GameMenu.parent, false);
    if (!_appleAuthManager) {
        SetupLoginMenuForUnsupportedPlatform();
        return;
    }
    // Set before the first request goes out. The callback can outlive this component, so it holds
    // a Ref and returns when the component is gone; the request callbacks below do the same.
    _appleAuthManager->setCredentialsRevokedCallback(
        [self = eng::Ref(this)](const std::string& why) {
            if (!self) return;
            eng::Log::info("Received revoked callback " + why);
            self->SetupLoginMenuForSignInWithApple();
            self->forgetUserId();
        });
    // Without a settings store there is nothing to remember an id in, so the screen goes on to the
    // quick login.
    const eng::SettingsStore* store = settings();
    if (store && store->has(AppleUserIdKey)) {
        SetupLoginMenuForCheckingCredentials();
        CheckCredentialStatusForUserId(store->getString(AppleUserIdKey));
    } else {
        SetupLoginMenuForQuickLoginAttempt();
        AttemptQuickLogin();
    }
}

// Three combinations are in use: button shown but disabled with a message while a request runs,
// button enabled without a message when the player may tap, and no button with a message where
// Apple sign-in is unsupported. A null messageKey means no message.
void MainMenu::loginPanel(bool buttonShown, bool buttonEnabled, const char* messageKey,
                          const char* message) {
    eng::show(LoginMenu.parent, true);
    eng::show(GameMenu.parent, false);
    if (eng::Button* b = LoginMenu.signInButton.get()) {
        b->gameObject().setActive(buttonShown);
        b->interactable = buttonEnabled;
    }
    eng::show(LoginMenu.loadingMessage, messageKey != nullptr);
    eng::show(LoginMenu.loadingIcon, buttonShown && messageKey != nullptr);  // only while it works
    if (LoginMenu.loadingText)
        LoginMenu.loadingText->setText(messageKey ? localizedMessage(messageKey, message) : "");
}

void MainMenu::SetupLoginMenuForUnsupportedPlatform() {
    loginPanel(false, false, "apple.unsupported", "Unsupported platform");
}
void MainMenu::SetupLoginMenuForCheckingCredentials() {
    loginPanel(true, false, "apple.checking", "Checking Apple Credentials");
}
void MainMenu::SetupLoginMenuForQuickLoginAttempt() {
    loginPanel(true, false, "apple.quickLogin", "Attempting Quick Login");
}
void MainMenu::SetupLoginMenuForAppleSignIn() {
    loginPanel(true, false, "apple.signingIn", "Signing In with Apple");
}
void MainMenu::SetupLoginMenuForSignInWithApple() {
    loginPanel(true, true, nullptr, "");
}

// A null credential clears the one kept from an earlier sign-in, so the panel does not pair a new
// id with an old credential. Otherwise the credential is copied, as the pointer need not outlast
// the call.
void MainMenu::SetupGameMenu(const std::string& appleUserId,
                             const svc::AppleCredential* credential) {
    eng::show(LoginMenu.parent, false);
    eng::show(GameMenu.parent, true);
    GameMenu.appleUserId = appleUserId;
    GameMenu.credential = credential ? std::optional(*credential) : std::nullopt;
    if (GameMenu.appleUserIdText) GameMenu.appleUserIdText->setText(appleUserId);
}

void MainMenu::CheckCredentialStatusForUserId(const std::string& appleUserId) {
    if (!_appleAuthManager) return;
    _appleAuthManager->getCredentialState(
        appleUserId,
        [self = eng::Ref(this), appleUserId](svc::AppleCredentialState state) {
            if (!self) return;
            switch (state) {
                case svc::AppleCredentialState::Revoked:
                case svc::AppleCredentialState::NotFound:
                    self->SetupLoginMenuForSignInWithApple();
                    // Forgetting the id makes the next start try a quick login instead of checking
                    // a credential that no longer holds.
                    self->forgetUserId();
                    break;
                case svc::AppleCredentialState::Authorized:
                    self->SetupGameMenu(appleUserId, nullptr);
                    break;
                case svc::AppleCredentialState::Transferred:
                    break;  // the panel keeps checking
            }
        },
        [self = eng::Ref(this)](const std::string& error) {
            if (!self) return;
            eng::Log::warning("Error while trying to get credential state " + error);
            // The stored id is kept here: a failed check says nothing about the credential, so the
            // next start can check it again.
            self->SetupLoginMenuForSignInWithApple();
        });
}

void MainMenu::AttemptQuickLogin() {
    if (!_appleAuthManager) return;
    _appleAuthManager->quickLogin(
        [self = eng::Ref(this)](const svc::AppleCredential& credential) {
            if (!self) return;
            // Only an Apple ID credential has its user id remembered and goes on to the
            // authentication service; another kind still opens the account panel.
            if (credential.isAppleIdCredential)
                if (eng::SettingsStore* store = self->settings())
                    store->setString(AppleUserIdKey, credential.userId);
            self->SetupGameMenu(credential.userId, &credential);
            if (credential.isAppleIdCredential) self->signInWithAuthService(credential);
        },
        [self = eng::Ref(this)](const std::string& error) {
            if (!self) return;
            eng::Log::warning("Quick Login Failed " + error);
            self->SetupLoginMenuForSignInWithApple();
        });
}

void MainMenu::SignInWithAppleButtonPressed() {
    // The panel changes first, which disables the button, so a second tap cannot start another
    // request while this one runs.
    SetupLoginMenuForAppleSignIn();
    SignInWithApple();
}

void MainMenu::SignInWithApple() {
    if (!_appleAuthManager) return;
    _appleAuthManager->loginWithAppleId(
        {.fullName = true, .email = true},
        [self = eng::Ref(this)](const svc::AppleCredential& credential) {
            if (!self) return;
            self->signInWithAuthService(credential);
            // Replaces the progress marks that signInWithAuthService() has just written.
            self->status(nullptr, "Cred");
            if (eng::SettingsStore* store = self->settings())
                store->setString(AppleUserIdKey, credential.userId);
            self->SetupGameMenu(credential.userId, &credential);
        },
        [self = eng::Ref(this)](const std::string& error) {
            if (!self) return;
            eng::Log::warning("Sign in with Apple failed " + error);
            self->SetupLoginMenuForSignInWithApple();
        });
}

// Neither the identity token nor the authorization code is ever logged or shown.
void MainMenu::signInWithAuthService(const svc::AppleCredential& credential) {
    status(nullptr, "1");
    if (!credential.isAppleIdCredential) return;
    status(nullptr, "2");
    const std::string idToken = text(credential.identityToken);
    const std::string accessToken = text(credential.authorizationCode);
    status(nullptr, "3");
    // The service is optional: without it the Apple sign-in still stands and the status text
    // simply stops at this step.
    if (!authService) return;
    authService->signInWithApple(
        idToken, accessToken, [self = eng::Ref(this)](const svc::Result<svc::AuthUser>& r) {
            if (!self) return;
            // Cancellation and failure are ruled out first; r.value is read only when neither
            // holds.
            if (r.canceled()) {
                eng::Log::error("SignInOnClick was canceled.");
                self->status("apple.authCanceled", "Firebase Canceled");
            } else if (r.faulted()) {
                eng::Log::error("SignInOnClick encountered an error: " + r.error);
                self->status("apple.authError", "Firebase Error");
            } else {
                const svc::AuthUser& user = r.value;
                eng::Log::info("SignInOnClick: User signed in successfully: " + user.displayName +
                               " (" + user.userId + ")");
                const std::string shown = "User1: " + user.displayName + " , ID1: " + user.userId;
                eng::Log::info(shown);
                self->status(nullptr, shown);
            }
        });
}

}  // namespace game
