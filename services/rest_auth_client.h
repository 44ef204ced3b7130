// The authentication service over REST.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/platform/http/http_client.h"
#include "services/auth_client.h"
#include "services/rest.h"

namespace svc {

// The authentication service over its HTTP JSON endpoints under `serviceUrl` ("auth/v1/...").
// A sign-out, or a sign-in started since, turns the answers of requests made for the session
// before it into cancels.
class RestAuthClient final : public AuthClient {
  public:
    // Seconds on a clock that never goes back; tests give their own.
    using Clock = std::function<double()>;
    static double steadySeconds();

    RestAuthClient(eng::HttpClient& http, std::string serviceUrl, Clock clock = steadySeconds,
                   double timeoutSeconds = 30);

    void signInWithServerAuthCode(const std::string& authCode, Callback<AuthUser> done) override;
    std::optional<AuthUser> currentUser() const override;
    void idToken(bool forceRefresh, Callback<std::string> done) override;
    void updateDisplayName(const std::string& name, Callback<Nothing> done) override;
    void signOut() override;

    // Requests sent and not yet answered.
    size_t inFlight() const { return requests_.size(); }

  private:
    struct Session {
        AuthUser user;
        std::string idToken;
        std::string refreshToken;
        double expiresAt = 0;
    };

    std::optional<Session> sessionOf(const nlohmann::json& answer) const;
    Call post(const char* endpoint, const nlohmann::json& body, std::string secret) const;
    void refresh(Callback<std::string> done);
    void sendProfile(const std::string& name, const std::string& token, Callback<Nothing> done);

    std::string serviceUrl_;
    Clock clock_;
    double timeoutSeconds_;
    std::optional<Session> session_;
    uint64_t epoch_ = 0;  // moves on at every sign-in and sign-out
    Requests requests_;
};

}  // namespace svc
