// The authentication service over REST: sign-in, ID tokens held and renewed, the display
// name, sign-out.
#include "services/rest_auth_client.h"

#include <chrono>
#include <utility>

#include "wire/accounts.h"

namespace svc {

namespace {

using nlohmann::json;

// A held token is used as it is unless it runs out within this many seconds.
constexpr double kRefreshMargin = 5 * 60;

// Hands a failed answer on under the caller's own result type, keeping a cancel apart from a
// fault. True means `done` has been called and the caller must return at once.
template <class T>
bool passOn(const Result<json>& answer, const Callback<T>& done) {
    if (answer.completed()) return false;
    done(answer.canceled() ? Result<T>::cancel() : Result<T>::fault(answer.error));
    return true;
}

}  // namespace

double RestAuthClient::steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RestAuthClient::RestAuthClient(eng::HttpClient& http, std::string serviceUrl, Clock clock,
                               double timeoutSeconds)
    : serviceUrl_(std::move(serviceUrl)),
      clock_(std::move(clock)),
      timeoutSeconds_(timeoutSeconds),
      requests_(http) {
    // Endpoints are appended without a leading slash, so the URL has to end in one. An empty URL
    // stays empty.
    if (!serviceUrl_.empty() && serviceUrl_.back() != '/') serviceUrl_ += '/';
}

std::optional<RestAuthClient::Session> RestAuthClient::sessionOf(const json& answer) const {
    std::optional<wire::Session> read = wire::readSession(answer);
    if (!read) return std::nullopt;
    // The lifetime in the answer becomes a moment on our own clock: 3600 seconds received at 1000
    // expire at 4600. The clock must be the one idToken() compares with.
    return Session{{std::move(read->userId), std::move(read->displayName)},
                   std::move(read->idToken),
                   std::move(read->refreshToken),
                   clock_() + read->expiresIn};
}

Call RestAuthClient::post(const char* endpoint, const json& body, std::string secret) const {
    Call c;
    c.request = jsonRequest("POST", serviceUrl_ + endpoint, body);
    c.request.timeoutSeconds = timeoutSeconds_;
    c.what = std::string("POST /") + endpoint;
    // The secret is the code or token this request carries, so that a server's error text
    // repeating it stays out of the message.
    c.secrets = {std::move(secret)};
    return c;
}

void RestAuthClient::signInWithServerAuthCode(const std::string& authCode,
                                              Callback<AuthUser> done) {
    // Moving the epoch on at the start cancels the answers still due to the earlier session. That
    // session itself stays in place until a new one arrives, so a failed sign-in leaves it as it
    // was.
    const uint64_t epoch = ++epoch_;
    Call c = post("auth/v1/signInWithServerAuthCode", {{"serverAuthCode", authCode}}, authCode);
    requests_.sendJson(std::move(c), [this, epoch, done](const Result<json>& answer) {
        // Checked before the answer is looked at, so a late failure also ends as a cancel and a
        // late success can't replace a newer session.
        if (epoch != epoch_) return done(Result<AuthUser>::cancel());
        if (passOn(answer, done)) return;
        std::optional<Session> session = sessionOf(answer.value);
        if (!session) return done(Result<AuthUser>::fault("sign-in: the answer holds no session"));
        session_ = std::move(session);
        done(Result<AuthUser>::done(session_->user));
    });
}

std::optional<AuthUser> RestAuthClient::currentUser() const {
    if (!session_) return std::nullopt;
    return session_->user;
}

void RestAuthClient::idToken(bool forceRefresh, Callback<std::string> done) {
    if (!session_) {
        // Even this fault waits for the next poll, so `done` never runs inside the call to
        // idToken().
        return requests_.later([done] { done(Result<std::string>::fault("nobody is signed in")); });
    }
    // With expiry at 4600, a token is still handed out at 4299 (301 seconds left) and renewed at
    // 4300 (exactly 300 left).
    if (!forceRefresh && session_->expiresAt - clock_() > kRefreshMargin) {
        // The token is copied now but delivered in the next poll; a sign-out or new sign-in in
        // between turns it into a cancel.
        return requests_.later([this, epoch = epoch_, done, token = session_->idToken] {
            done(epoch == epoch_ ? Result<std::string>::done(token)
                                 : Result<std::string>::cancel());
        });
    }
    refresh(std::move(done));
}

// Needs a session, which idToken() has checked. The epoch is read but not moved on, so a refresh
// cancels no other request of the same session.
void RestAuthClient::refresh(Callback<std::string> done) {
    const uint64_t epoch = epoch_;
    const std::string& refreshToken = session_->refreshToken;
    Call c = post("auth/v1/token", {{"refreshToken", refreshToken}}, refreshToken);
    requests_.sendJson(std::move(c), [this, epoch, done](const Result<json>& answer) {
        if (epoch != epoch_) return done(Result<std::string>::cancel());
        if (passOn(answer, done)) return;
        std::optional<Session> session = sessionOf(answer.value);
        if (!session) {
            return done(Result<std::string>::fault("token refresh: the answer holds no session"));
        }
        // Replaces the whole session, refresh token included, so the next refresh uses the token
        // from this answer.
        session_ = std::move(session);
        done(Result<std::string>::done(session_->idToken));
    });
}

void RestAuthClient::updateDisplayName(const std::string& name, Callback<Nothing> done) {
    // Goes through idToken() so that a token near its end is renewed before the profile is sent;
    // if that fails, no profile request is made.
    idToken(false, [this, name, done](const Result<std::string>& token) {
        if (!token.completed()) {
            return done(token.canceled() ? Result<Nothing>::cancel()
                                         : Result<Nothing>::fault(token.error));
        }
        sendProfile(name, token.value, done);
    });
}

void RestAuthClient::sendProfile(const std::string& name, const std::string& token,
                                 Callback<Nothing> done) {
    const uint64_t epoch = epoch_;
    Call c = post("auth/v1/profile", {{"displayName", name}}, token);
    c.request.headers.emplace_back("Authorization", "Bearer " + token);
    requests_.sendJson(std::move(c), [this, epoch, done](const Result<json>& answer) {
        if (epoch != epoch_) return done(Result<Nothing>::cancel());
        if (passOn(answer, done)) return;
        const std::optional<wire::User> stored = wire::readUser(answer.value);
        if (!stored) return done(Result<Nothing>::fault("profile: the answer holds no name"));
        // Keeps the name the server says it stored, which may differ from the one sent.
        if (session_) session_->user.displayName = stored->displayName;
        done(Result<Nothing>::done({}));
    });
}

void RestAuthClient::signOut() {
    // Comes before the session check, so signing out while the first sign-in is still under way
    // cancels it too.
    ++epoch_;
    if (!session_) return;
    // Built while the session still holds its refresh token. The local session ends below without
    // waiting for the server's answer.
    eng::HttpRequest revoke = jsonRequest("POST", serviceUrl_ + "auth/v1/signOut",
                                          {{"refreshToken", session_->refreshToken}});
    revoke.timeoutSeconds = timeoutSeconds_;
    requests_.sendAndForget(std::move(revoke));
    session_.reset();
}

}  // namespace svc
