// The Apple sign-in screen.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "services/apple_sign_in_client.h"

namespace eng {
class Button;
class GameObject;
class SettingsStore;
class TextLabel;
}  // namespace eng

namespace game {

// The Apple sign-in screen. It remembers the Apple user id in the settings store, checks on
// every start that its credential still holds, tries a quick login when none is remembered
// and offers the sign-in button otherwise; a fresh Apple credential also signs in with the
// authentication service. It stands apart from the game's own sign-in: nothing here changes
// the central state. Where there is no Apple sign-in it says so and does nothing else.
class MainMenu : public eng::Component {
  public:
    static constexpr const char* AppleUserIdKey = "AppleUserId";
    // The string-table keys of the messages the screen shows (English wording without a table).
    static constexpr const char* kMessageKeys[] = {
        "apple.started",   "apple.unsupported",  "apple.checking", "apple.quickLogin",
        "apple.signingIn", "apple.authCanceled", "apple.authError"};

    // The login panel: its parent, the sign-in button, a loading message and a spinning icon.
    struct LoginMenuPanel {
        eng::Ref<eng::GameObject> parent;
        eng::Ref<eng::Button> signInButton;
        eng::Ref<eng::GameObject> loadingMessage;
        eng::Ref<eng::TextLabel> loadingText;
        eng::Ref<eng::GameObject> loadingIcon;
    };
    // The account panel, shown once signed in.
    struct GameMenuPanel {
        eng::Ref<eng::GameObject> parent;
        eng::Ref<eng::TextLabel> appleUserIdText;
        std::string appleUserId;
        std::optional<svc::AppleCredential> credential;  // kept, never shown
    };

    std::unique_ptr<svc::AppleSignInClient> _appleAuthManager;
    eng::Ref<eng::TextLabel> displayText;
    LoginMenuPanel LoginMenu;
    GameMenuPanel GameMenu;

    // The device's Apple sign-in and the authentication service for Apple credentials; the
    // program (or a test) sets them. Without a platform there is no Apple sign-in.
    static inline svc::AppleSignInPlatform* platform = nullptr;
    static inline svc::AppleAuthService* authService = nullptr;

    void start() override;
    void update() override;

    void SignInWithAppleButtonPressed();
    void SetupLoginMenuForUnsupportedPlatform();
    void SetupLoginMenuForCheckingCredentials();
    void SetupLoginMenuForQuickLoginAttempt();
    void SetupLoginMenuForAppleSignIn();
    void SetupLoginMenuForSignInWithApple();
    void SetupGameMenu(const std::string& appleUserId, const svc::AppleCredential* credential);
    void CheckCredentialStatusForUserId(const std::string& appleUserId);
    void AttemptQuickLogin();
    void SignInWithApple();
    void InitializeLoginMenu();

  private:
    void loginPanel(bool buttonShown, bool buttonEnabled, const char* messageKey,
                    const char* message);
    void signInWithAuthService(const svc::AppleCredential& credential);
    void status(const char* key, const std::string& text);
    eng::SettingsStore* settings() const;
    void forgetUserId();
};

}  // namespace game
