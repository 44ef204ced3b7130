// The leaderboard screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/online/leaderboard_read.h"

namespace eng {
class GameObject;
}

namespace game {

class ScoreUnit;
struct PlayerScore;
struct UserData;

// The leaderboard screen: starts the leaderboard read, checks once a second whether it has
// ended (giving up after a minute), and then lists at most 20 listed players from copies of
// the row template, with the player's own entry in a row of its own.
class HighscoreController : public eng::Component {
  public:
    static constexpr int kMaxRows = LeaderboardRead::kMaxRows;
    static constexpr int kMaxChecks = 60;

    eng::Ref<eng::GameObject> highscorePanel;
    // Its child 2 holds the Arabic loading text, child 3 the English one.
    eng::Ref<eng::GameObject> loadingPanel;
    eng::Ref<eng::GameObject> errorPanel;
    eng::Ref<eng::GameObject> webPageBtn;  // shown while the cloud has a page of the board
    eng::Ref<ScoreUnit> scoreUnit;
    eng::Ref<ScoreUnit> playerUnit;
    eng::Ref<eng::GameObject> viewContainer;
    float height = 100;
    // Builds one row like the template under the given parent: the prefab that made `scoreUnit`.
    std::function<ScoreUnit*(eng::GameObject& parent)> rowPrefab;

    // The controller of the leaderboard on screen, for tools.
    static inline eng::Ref<HighscoreController> instance;

    void awake() override;
    void start() override;
    // Opens the cloud's leaderboard page in the desktop's browser.
    void OpenWebPage();
    eng::Routine GetFFScores();

    // The listed rows and the own row as they show (rank, name, score, crown), and which panel
    // is up.
    void describe(nlohmann::json& out) const override;

    // Plays the verified game of a listed entry (a tap on its row), when the cloud keeps one.
    void watchEntry(const std::string& playerId);

  private:
    void buildRows(const std::vector<PlayerScore>& sorted);
    void showOwnRow(const PlayerScore& entry, int position);
    void addListedRow(const PlayerScore& entry);
    void followDisplayName(const PlayerScore& own, const UserData& me);
    void finish(bool listShown);

    int listCount = 0;
    int errorCounter = 0;
    std::vector<eng::Ref<ScoreUnit>> rows_;
};

}  // namespace game
