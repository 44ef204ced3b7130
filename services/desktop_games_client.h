// The games service on the desktop, over the local cloud's HTTP endpoints.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/platform/http/http_client.h"
#include "services/games_client.h"
#include "services/rest.h"

namespace svc {

// The games service on the desktop, over its HTTP JSON endpoints under `serviceUrl`
// ("games/v1/..."). This computer is bound to its player by a device secret of 32 random bytes
// kept in `dataFolder` (mode 0600, beside the player id that registering it gave); the player's
// name comes from `name` at each authentication (a placeholder when it is blank).
class DesktopGamesClient final : public GamesClient {
  public:
    using NameProvider = std::function<std::string()>;

    DesktopGamesClient(eng::HttpClient& http, std::string serviceUrl, std::string dataFolder,
                       NameProvider name, double timeoutSeconds = 30);

    void authenticate(std::function<void(bool success)> done) override;
    std::string serverAuthCode() const override { return authCode_; }
    std::string userName() const override { return userName_; }
    void signOut() override;
    bool ranksScores() const override { return ranksScores_; }
    void requestTicket(const std::string& idToken, Callback<wire::Ticket> done) override;
    void sendScoreReplay(std::string replay, const std::string& idToken,
                         Callback<ScoreAnswer> done) override;
    void readScoreVerdict(const std::string& id, const std::string& idToken,
                          Callback<ScoreAnswer> done) override;
    void readRankedBoard(std::int64_t offset, std::int64_t limit, const std::string& idToken,
                         Callback<wire::RankedBoard> done) override;
    void readReplay(const std::string& playerId, Callback<std::string> done) override;
    // Off for a cloud whose database is another server's: its ranking would not be that
    // database's leaderboard.
    void setRanksScores(bool ranks) { ranksScores_ = ranks; }

    // The word for a player in the game's language ("Player"). A player who gave no name, or
    // none that is left once cleaned, is shown as that word and the start of their player id:
    // nothing of this computer's user is ever published in its place.
    void setPlaceholderWord(NameProvider word) { placeholderWord_ = std::move(word); }

    // Requests sent and not yet answered.
    size_t inFlight() const { return requests_.size(); }

    static constexpr const char* kSecretFile = "device_secret";
    static constexpr const char* kPlayerFile = "player_id";

  private:
    // What one authentication sends; `secret` in the unpadded base64url of the wire.
    struct Attempt {
        std::string secret;
        std::string name;
        uint64_t epoch = 0;
        std::function<void(bool)> done;
    };

    void registerDevice(Attempt attempt);
    // A stored player id that the server does not know (its data is gone, or it is another
    // server) is registered anew once.
    void prove(std::string playerId, Attempt attempt, bool mayRegister);
    void fail(const Attempt& attempt, const std::string& why);
    void exchangeScore(Call call, bool verdictRead, Callback<ScoreAnswer> done);
    std::string publicName(const Attempt& attempt, const std::string& playerId) const;
    Call post(std::string_view endpoint, const nlohmann::json& body, const std::string& secret) const;
    std::string pathOf(const char* file) const { return dataFolder_ + "/" + file; }

    std::string serviceUrl_;
    std::string dataFolder_;
    NameProvider name_;
    NameProvider placeholderWord_;
    double timeoutSeconds_;
    std::string authCode_;
    std::string userName_;
    uint64_t epoch_ = 0;  // moves on at every sign-out
    bool ranksScores_ = true;
    Requests requests_;
};

}  // namespace svc
