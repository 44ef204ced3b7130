// The JSON-tree database over REST.
#pragma once

#include "engine/platform/http/http_client.h"
#include "services/database_client.h"
#include "services/rest.h"

namespace svc {

// The database client over REST: each key of a path percent-encoded, the token as the "auth"
// query value. Reads and single-value writes give up after `timeoutSeconds`; uploads after
// their own timeout. A write succeeds on a 2xx answer: redirects are not followed, so a 3xx
// fails like an error status (nothing was stored).
class RestDatabaseClient final : public DatabaseClient {
  public:
    // The whole leaderboard may be far larger than other answers: 1 GiB is some 9 million
    // players (120 bytes each). The answer is read as it arrives and never held: the game
    // holds the fields of its records, then the entries made of them, under twice its size.
    static constexpr size_t kMaxBoardBytes = size_t(1) << 30;

    explicit RestDatabaseClient(eng::HttpClient& http, double timeoutSeconds = 30);

    void setRoot(std::string rootUrl) override;

    void readOnce(const NodePath& path, const std::string& idToken,
                  Callback<nlohmann::json> done) override;
    void readScoresOnce(const NodePath& path, const std::string& idToken,
                        Callback<std::shared_ptr<wire::ScoreBoard>> done) override;
    void setValue(const NodePath& path, const nlohmann::json& value, const std::string& idToken,
                  Callback<Nothing> done) override;
    void put(const NodePath& path, const std::string& body, const std::string& idToken,
             double timeoutSeconds, Callback<Nothing> done) override;

    size_t inFlight() const override { return requests_.size(); }

    // {root}{encoded keys joined by '/'}.json, then ?auth={token} when there is a token.
    std::string urlOf(const NodePath& path, const std::string& idToken) const;

  private:
    Call call(std::string method, const NodePath& path, const std::string& idToken,
              double timeoutSeconds) const;
    // Faults at the next poll when there is no root to send to.
    template <class T>
    bool rootMissing(const Callback<T>& done);

    double timeoutSeconds_;
    std::string root_;
    Requests requests_;
};

}  // namespace svc
