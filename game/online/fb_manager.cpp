// Sign-in: the games service, then the authentication service, then the cloud data.
#include "game/online/fb_manager.h"

#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/core/game_manager.h"
#include "game/online/db_manager.h"
#include "game/online/services.h"
#include "services/auth_client.h"
#include "services/database_client.h"
#include "services/games_client.h"

namespace game {

namespace {

void block(bool on) {
    if (GameManager* gm = GameManager::instance.get())
        if (gm->blockPanel) gm->blockPanel->setActive(on);
}

// Every way the chain stops: say why, and give the screen back.
void stop(const std::string& why) {
    eng::Log::error(why);
    block(false);
    if (FBManager* fb = FBManager::instance.get()) fb->signIn = FBManager::SignIn::Failed;
}

}  // namespace

void FBManager::awake() {
    eng::claimInstance(instance, this);
    GameManager::signIn = [] {
        if (FBManager* fb = instance.get()) fb->Connect();
    };
    GameManager::signOut = [] {
        if (FBManager* fb = instance.get()) fb->SignOut();
    };
}

void FBManager::Connect(bool blockInput) {
    if (signIn == SignIn::Running) {  // one sign-in at a time; a screen that shows it lifts the block
        if (!blockInput) block(false);
        return;
    }
    if (blockInput) block(true);
    signIn = SignIn::Running;
    // The desktop games service needs no set-up beyond its client; the log line marks where the
    // sign-in begins.
    eng::Log::info("SignInOnClick: Play Games Configuration initialized");
    SignInWithPlayGames();
}

void FBManager::SignInWithPlayGames() {
    OnlineServices* services = OnlineServices::of(engine());
    if (!services || !services->games) {
        stop("SignInOnClick: Failed to Sign into Play Games Services.");
        return;
    }
    services->games->authenticate([self = eng::Ref<FBManager>(this)](bool success) {
        if (self) self->onPlayGamesAnswer(success);
    });
}

void FBManager::onPlayGamesAnswer(bool success) {
    OnlineServices* services = OnlineServices::of(engine());
    if (!success || !services || !services->games) {
        stop("SignInOnClick: Failed to Sign into Play Games Services.");
        return;
    }
    authCode = services->games->serverAuthCode();
    if (authCode.empty()) {
        stop(
            "SignInOnClick: Signed into Play Games Services but failed to get the server auth "
            "code.");
        return;
    }
    signInWithAuthCode();
}

void FBManager::signInWithAuthCode() {
    OnlineServices* services = OnlineServices::of(engine());
    if (!services || !services->auth) {
        stop("SignInOnClick encountered an error: there is no authentication service");
        return;
    }
    services->auth->signInWithServerAuthCode(
        authCode, [self = eng::Ref<FBManager>(this)](const svc::Result<svc::AuthUser>& r) {
            if (!self) return block(false);
            if (r.canceled()) return stop("SignInOnClick was canceled.");
            if (r.faulted()) return stop("SignInOnClick encountered an error: " + r.error);
            self->userID = r.value.userId;
            self->username = r.value.displayName;
            eng::Log::info("SignInOnClick: User signed in successfully: " + r.value.displayName +
                           " (" + r.value.userId + ")");
            self->fetchToken(r.value.displayName);
        });
}

void FBManager::fetchToken(const std::string& accountName) {
    OnlineServices* services = OnlineServices::of(engine());
    if (!services || !services->auth)
        return stop("TokenAsync encountered an error: there is no authentication service");
    services->auth->idToken(
        true, [self = eng::Ref<FBManager>(this), accountName](const svc::Result<std::string>& r) {
            if (!self) return block(false);
            if (r.canceled()) return stop("TokenAsync was canceled.");
            if (r.faulted()) return stop("TokenAsync encountered an error: " + r.error);
            self->completeSignIn(accountName, r.value);
        });
}

void FBManager::completeSignIn(const std::string& accountName, const std::string& token) {
    // Reads and the name write carry the token, so it is kept before the name sync.
    dbIdToken = token;
    syncName(accountName);
    GameManager* gm = GameManager::instance.get();
    if (gm) {
        if (!gm->connected1stTime) bindProgress(userID);
        gm->connected = true;
    }
    if (DBManager* db = DBManager::instance.get()) StartCoroutine(db->LoadingData());
    saveAfterAnswer();
    block(false);
    signIn = SignIn::Done;
}

// The games-service name wins: the account and the stored score record follow it.
void FBManager::syncName(const std::string& accountName) {
    OnlineServices* services = OnlineServices::of(engine());
    if (!services || !services->games) return;
    const std::string playerName = services->games->userName();
    if (accountName == playerName) return;
    if (services->auth)
        services->auth->updateDisplayName(playerName, [](const svc::Result<svc::Nothing>&) {});
    username = playerName;
    if (DBManager* db = DBManager::instance.get()) db->ChangeFFUsername(userID, playerName);
}

// The first sign-in on this device binds the saved progress to the account; progress saved
// for another account is not carried over to this one.
void FBManager::bindProgress(const std::string& userID) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (!gm->userId.empty() && gm->userId != userID) gm->ResetData();
    gm->userId = userID;
    gm->connected1stTime = true;
    saveAfterAnswer();
}

void FBManager::SignOut() {
    OnlineServices* services = OnlineServices::of(engine());
    if (!services) return;
    if (services->games) services->games->signOut();
    if (services->auth) services->auth->signOut();
}

}  // namespace game
