// A test double of the games service: whether it authenticates, the code and name it hands out,
// and the ranked board it answers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // Whether it ranks scores, and the ranked board it answers (a fault without one).
    bool ranks = false;
    std::optional<wire::RankedBoard> rankedBoard;
    std::vector<std::string> rankedReads;  // the ID token of each ranked read
    std::vector<std::string> rankedPeriods;  // and the period it read
    // The replays it serves, by player id.
    std::map<std::string, std::string> replays;
    std::vector<std::string> replayReads;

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

    bool ranksScores() const override { return ranks; }
    void readRankedBoard(std::int64_t, std::int64_t, const std::string& idToken,
                         Callback<wire::RankedBoard> done) override {
        rankedReads.push_back(idToken);
        rankedPeriods.push_back(periodName(rankedPeriod()));
        deliveries_.push([this, done = std::move(done)] {
            done(rankedBoard ? Result<wire::RankedBoard>::done(*rankedBoard)
                             : Result<wire::RankedBoard>::fault("no board"));
        });
    }

    void readReplay(const std::string& playerId, Callback<std::string> done) override {
        replayReads.push_back(playerId);
        deliveries_.push([this, playerId, done = std::move(done)] {
            const auto it = replays.find(playerId);
            done(it != replays.end() ? Result<std::string>::done(it->second)
                                     : Result<std::string>::fault("404: no replay"));
        });
    }

    void poll() { deliveries_.poll(); }
    size_t waiting() const { return deliveries_.size(); }

  private:
    FakeDeliveries deliveries_;
    bool signedIn_ = false;
    std::string current_;
};

}  // namespace svc::testing
