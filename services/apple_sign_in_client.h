// Apple sign-in: the credential, the client of a device that has it, and the desktop's lack of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/auth_client.h"
#include "services/result.h"

namespace svc {

// What Apple sign-in says about a remembered user id.
enum class AppleCredentialState { Revoked = 0, Authorized = 1, NotFound = 2, Transferred = 3 };

// A credential from Apple sign-in. An Apple ID credential also carries the identity token and
// the authorization code, as UTF-8 bytes; both are secrets and never logged or shown.
struct AppleCredential {
    std::string userId;
    bool isAppleIdCredential = false;
    std::vector<uint8_t> identityToken;
    std::vector<uint8_t> authorizationCode;
};

// What a login asks Apple for.
struct AppleLoginOptions {
    bool fullName = false;
    bool email = false;
};

// Apple sign-in on a device that has it. Results arrive through the callbacks, which run only
// inside `update()`, on the frame thread, in a later frame than the call.
class AppleSignInClient {
  public:
    using OnError = std::function<void(const std::string& error)>;

    virtual ~AppleSignInClient() = default;

    // Delivers pending callbacks; called once per frame.
    virtual void update() = 0;
    // Called with a text when Apple reports the credentials revoked.
    virtual void setCredentialsRevokedCallback(std::function<void(const std::string&)> revoked) = 0;
    virtual void getCredentialState(const std::string& userId,
                                    std::function<void(AppleCredentialState)> onSuccess,
                                    OnError onError) = 0;
    // Signs in without asking, when the device already holds a credential.
    virtual void quickLogin(std::function<void(const AppleCredential&)> onSuccess,
                            OnError onError) = 0;
    virtual void loginWithAppleId(const AppleLoginOptions& options,
                                  std::function<void(const AppleCredential&)> onSuccess,
                                  OnError onError) = 0;
};

// Whether this device has Apple sign-in, and its client where it does.
class AppleSignInPlatform {
  public:
    virtual ~AppleSignInPlatform() = default;
    virtual bool isSupported() const = 0;
    // Null where Apple sign-in is not supported.
    virtual std::unique_ptr<AppleSignInClient> createClient() = 0;
};

// The desktop: there is no Apple sign-in here.
class UnsupportedAppleSignInPlatform final : public AppleSignInPlatform {
  public:
    bool isSupported() const override { return false; }
    std::unique_ptr<AppleSignInClient> createClient() override { return nullptr; }
};

// The authentication service's sign-in with an Apple credential: the identity token as ID
// token and the authorization code as access token; completed with the signed-in user.
class AppleAuthService {
  public:
    virtual ~AppleAuthService() = default;
    virtual void signInWithApple(const std::string& idToken, const std::string& accessToken,
                                 Callback<AuthUser> done) = 0;
};

}  // namespace svc
