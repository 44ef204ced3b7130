// A scripted Apple sign-in for the Apple sign-in screen's tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "services/apple_sign_in_client.h"

namespace game::testing {

// Apple sign-in as a test scripts it: each call answers what the test set, through update(),
// as the real client answers in a later frame.
class FakeAppleClient final : public svc::AppleSignInClient {
  public:
    std::variant<svc::AppleCredentialState, std::string> credentialState =
        svc::AppleCredentialState::Authorized;
    std::variant<svc::AppleCredential, std::string> quickLoginAnswer = std::string("no credential");
    std::variant<svc::AppleCredential, std::string> loginAnswer = std::string("canceled");
    std::vector<std::string> calls;
    std::optional<svc::AppleLoginOptions> loginOptions;

    void update() override {
        auto due = std::move(pending_);
        pending_.clear();
        for (auto& deliver : due) deliver();
    }
    void setCredentialsRevokedCallback(std::function<void(const std::string&)> revoked) override {
        revoked_ = std::move(revoked);
    }
    void getCredentialState(const std::string& userId,
                            std::function<void(svc::AppleCredentialState)> ok,
                            OnError error) override {
        calls.push_back("state " + userId);
        later(credentialState, ok, error);
    }
    void quickLogin(std::function<void(const svc::AppleCredential&)> ok, OnError error) override {
        calls.push_back("quick login");
        later(quickLoginAnswer, ok, error);
    }
    void loginWithAppleId(const svc::AppleLoginOptions& options,
                          std::function<void(const svc::AppleCredential&)> ok,
                          OnError error) override {
        calls.push_back("login");
        loginOptions = options;
        later(loginAnswer, ok, error);
    }
    // Apple says the credentials were revoked.
    void revoke(const std::string& why) {
        pending_.push_back([this, why] {
            if (revoked_) revoked_(why);
        });
    }

  private:
    template <class T, class Ok>
    void later(const std::variant<T, std::string>& answer, Ok ok, OnError error) {
        pending_.push_back([answer, ok, error] {
            if (const T* value = std::get_if<T>(&answer))
                ok(*value);
            else
                error(std::get<std::string>(answer));
        });
    }
    std::vector<std::function<void()>> pending_;
    std::function<void(const std::string&)> revoked_;
};

class FakeApplePlatform final : public svc::AppleSignInPlatform {
  public:
    bool supported = true;
    FakeAppleClient* client = nullptr;  // the one handed out, owned by the screen

    bool isSupported() const override { return supported; }
    std::unique_ptr<svc::AppleSignInClient> createClient() override {
        if (!supported) return nullptr;
        auto made = std::make_unique<FakeAppleClient>();
        client = made.get();
        if (prepare) prepare(*client);
        return made;
    }
    std::function<void(FakeAppleClient&)> prepare;  // scripts the client before it is used
};

// The authentication service: records the sign-in and answers when the test says.
class FakeAppleAuth final : public svc::AppleAuthService {
  public:
    std::string idToken, accessToken;
    int signIns = 0;
    svc::Callback<svc::AuthUser> done;

    void signInWithApple(const std::string& id, const std::string& access,
                         svc::Callback<svc::AuthUser> callback) override {
        ++signIns;
        idToken = id;
        accessToken = access;
        done = std::move(callback);
    }
    void finish(const svc::Result<svc::AuthUser>& r) {
        if (done) done(r);
    }
};

}  // namespace game::testing
