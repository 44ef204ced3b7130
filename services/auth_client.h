// The authentication service: the interface its clients implement.
#pragma once

#include <optional>
#include <string>

#include "services/result.h"

namespace svc {

// A user of the authentication service.
struct AuthUser {
    std::string userId;
    std::string displayName;
};

// The authentication service: signs in with a games-service server auth code and hands out
// the ID tokens that the database checks.
class AuthClient {
  public:
    virtual ~AuthClient() = default;

    // Redeems a one-time server auth code; completed with the signed-in user, who becomes
    // the current user.
    virtual void signInWithServerAuthCode(const std::string& authCode, Callback<AuthUser> done) = 0;
    // The signed-in user, if any.
    virtual std::optional<AuthUser> currentUser() const = 0;
    // The current user's ID token. Without `forceRefresh` a held token is answered as it is
    // unless it expires within five minutes, in which case a new one is fetched first.
    // Faulted when nobody is signed in.
    virtual void idToken(bool forceRefresh, Callback<std::string> done) = 0;
    // Sets the current user's display name.
    virtual void updateDisplayName(const std::string& name, Callback<Nothing> done) = 0;
    // Revokes the refresh token and forgets the current user (at once; the server is told in
    // the background).
    virtual void signOut() = 0;
};

}  // namespace svc
