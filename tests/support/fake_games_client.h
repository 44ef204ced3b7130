// A test double of the games service: whether it authenticates and the code and name it hands out.
#pragma once

#include <string>
#include <utility>

#include "services/games_client.h"
#include "tests/support/fake_deliveries.h"

namespace svc::testing {

// A games service whose answers a test sets: whether authentication works, the server auth
// code it then hands out (one per authentication, numbered when `code` is empty) and the
// player's name.
class FakeGamesClient final : public GamesClient {
  public:
    bool succeed = true;
    std::string code;  // the auth code handed out; empty makes "code-N"
    bool emptyCode = false;
    std::string name = "Player";
    int authentications = 0;
    int signOuts = 0;

    void authenticate(std::function<void(bool)> done) override {
        ++authentications;
        deliveries_.push([this, done = std::move(done)] {
            if (succeed) {
                signedIn_ = true;
                current_ = emptyCode       ? std::string()
                           : !code.empty() ? code
                                           : "code-" + std::to_string(authentications);
            }
            done(succeed);
        });
    }
    std::string serverAuthCode() const override { return signedIn_ ? current_ : std::string(); }
    std::string userName() const override { return signedIn_ ? name : std::string(); }
    void signOut() override {
        ++signOuts;
        signedIn_ = false;
        current_.clear();
    }

    void poll() { deliveries_.poll(); }
    size_t waiting() const { return deliveries_.size(); }

  private:
    FakeDeliveries deliveries_;
    bool signedIn_ = false;
    std::string current_;
};

}  // namespace svc::testing
