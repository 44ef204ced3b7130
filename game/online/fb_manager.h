// Sign-in: the games service, then the authentication service; who is signed in and the ID
// token the database requests carry.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// Sign-in: the games-service account of this computer becomes a user of the authentication
// service, whose ID token the uploads carry. It keeps who is signed in (in memory only; the
// central state's `connected` says whether that is now), binds the saved progress to the
// account on the first sign-in, keeps the display name in line with the games-service name,
// and starts loading the cloud data. It lives under the managers' root for the whole run;
// everyone reaches it through `instance`.
class FBManager : public eng::Component {
  public:
    std::string userID;
    std::string username;
    std::string authCode;
    // The ID token of the signed-in user: the one copy the game keeps, which every database
    // request carries.
    std::string dbIdToken;

    static inline eng::Ref<FBManager> instance;

    void awake() override;

    const std::string& UserID() const { return userID; }
    const std::string& Username() const { return username; }
    const std::string& AuthCode() const { return authCode; }
    const std::string& DbIdToken() const { return dbIdToken; }

    // How the last sign-in went: under way, ended signed in, or failed (the games service or
    // the cloud could not be reached, or refused).
    enum class SignIn { None, Running, Done, Failed };
    SignIn signIn = SignIn::None;

    // Starts the sign-in; input is blocked until it has ended, whichever way it ends, unless
    // the screen that asked shows the wait itself (`blockInput` false). While one is under way
    // it goes on (a screen that shows the wait lifts the block).
    void Connect(bool blockInput = true);
    void SignInWithPlayGames();
    // Signs out of the games service, then out of the authentication service.
    void SignOut();

  private:
    void onPlayGamesAnswer(bool success);
    void signInWithAuthCode();
    void fetchToken(const std::string& accountName);
    void completeSignIn(const std::string& accountName, const std::string& token);
    void syncName(const std::string& accountName);
    static void bindProgress(const std::string& userID);
};

}  // namespace game
