// The cloud database: uploads, merges and the leaderboard read.
#pragma once

#include <string>
#include <vector>

#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/online/player_score.h"

namespace svc {
class DatabaseClient;
struct Records;
}  // namespace svc

namespace game {

class GameManager;

// The cloud database: the uploads of the best Zureza Zozezi score and of the inventory, the
// merges of the cloud copies into the local state once per account and device, the
// leaderboard read, and the stored name. It lives under the managers' root for the whole run;
// everyone reaches it through `instance`. Every answer is handled in its callback, on the main
// thread; no frame waits for the network.
class DBManager : public eng::Component {
  public:
    static constexpr double kUploadTimeout = 6;  // seconds

    // The database client, pointed at the root when the component starts.
    svc::DatabaseClient* reference = nullptr;
    // The last leaderboard read, highest score first (equal scores in the order read).
    std::vector<PlayerScore> sortedList;
    // False while a leaderboard read is under way.
    bool isLoaded = false;

    static inline eng::Ref<DBManager> instance;

    void awake() override;
    // Points the client at the database root and lends the central state its best-score upload.
    void start() override;

    // Each upload ends whether or not it worked and hides the input blocker its caller showed.
    // The caller runs it on a component of its own and may wait for its end.
    eng::Routine PostFFScoreRequest();
    eng::Routine PostItemsRequest();

    void RetriveFFScores();
    eng::Routine CheckFFData();
    eng::Routine CheckItems();
    eng::Routine LoadingData();
    // Not waited for; its answer is ignored.
    void ChangeFFUsername(const std::string& userId, const std::string& username);

  private:
    struct Upload;
    eng::Routine upload(const Upload& kind);
    // Runs `read` once a current ID token is set on the client (renewed when about to expire).
    void withFreshToken(std::function<void(bool ok)> then);
    void showLoadingOverlay() const;
    bool reachable();
    void onScores(const svc::Records& node);
    static bool mergeBestScore(const svc::Records& node, const std::string& userID);
    static bool mergeItems(const nlohmann::json& record, const std::string& userID);

    std::vector<PlayerScore> scores;
};

}  // namespace game
