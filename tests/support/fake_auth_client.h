// A test double of the authentication service: accounts and ID tokens in memory, outcomes scripted.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/auth_client.h"
#include "tests/support/fake_deliveries.h"

namespace svc::testing {

// An authentication service in memory. Any non-empty auth code signs in as `user`, unless
// `accounts` names another user for that code. ID tokens are numbered ("token-1", ...), live
// `tokenLifetime` seconds of the test's clock (`poll(now)`), and are renewed by `idToken` when
// forced or within five minutes of their end. `signIn` and `token` script how the next calls
// end.
class FakeAuthClient final : public AuthClient {
  public:
    struct Script {
        Outcome outcome = Outcome::Completed;
        std::string error;
    };

    AuthUser user{"user-1", "Player"};
    std::map<std::string, AuthUser> accounts;
    Script signIn, token;
    double tokenLifetime = 3600;
    int signOuts = 0;
    int tokensIssued = 0;
    std::vector<std::string> redeemedCodes;
    std::vector<std::string> displayNameUpdates;

    void signInWithServerAuthCode(const std::string& authCode, Callback<AuthUser> done) override {
        deliveries_.push([this, authCode, done = std::move(done)] {
            if (signIn.outcome != Outcome::Completed)
                return done({signIn.outcome, signIn.error, {}});
            if (authCode.empty()) return done(Result<AuthUser>::fault("the auth code is empty"));
            redeemedCodes.push_back(authCode);
            const auto named = accounts.find(authCode);
            current_ = named != accounts.end() ? named->second : user;
            signedIn_ = true;
            token_.clear();
            done(Result<AuthUser>::done(current_));
        });
    }

    std::optional<AuthUser> currentUser() const override {
        if (!signedIn_) return std::nullopt;
        return current_;
    }

    void idToken(bool forceRefresh, Callback<std::string> done) override {
        deliveries_.push([this, forceRefresh, done = std::move(done)] {
            if (token.outcome != Outcome::Completed) return done({token.outcome, token.error, {}});
            if (!signedIn_) return done(Result<std::string>::fault("nobody is signed in"));
            if (forceRefresh || token_.empty() || expiresAt_ - now_ < kRenewBefore) {
                token_ = "token-" + std::to_string(++tokensIssued);
                expiresAt_ = now_ + tokenLifetime;
            }
            done(Result<std::string>::done(token_));
        });
    }

    void updateDisplayName(const std::string& name, Callback<Nothing> done) override {
        displayNameUpdates.push_back(name);
        deliveries_.push([this, name, done = std::move(done)] {
            current_.displayName = name;
            if (done) done(Result<Nothing>::done({}));
        });
    }

    void signOut() override {
        ++signOuts;
        signedIn_ = false;
        token_.clear();
    }

    // The token handed out last and whether it is still good at the test's clock.
    const std::string& heldToken() const { return token_; }
    bool tokenValid(const std::string& t) const {
        return !t.empty() && t == token_ && now_ < expiresAt_;
    }

    void poll(double now = 0) {
        now_ = now;
        deliveries_.poll();
    }
    size_t waiting() const { return deliveries_.size(); }

  private:
    static constexpr double kRenewBefore = 300;
    FakeDeliveries deliveries_;
    AuthUser current_;
    bool signedIn_ = false;
    std::string token_;
    double expiresAt_ = 0;
    double now_ = 0;
};

}  // namespace svc::testing
