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
class Button;
class GameObject;
}  // namespace eng

namespace game {

class ScoreUnit;
struct PlayerScore;
struct UserData;

// The leaderboard screen: signs in first when the player is not signed in yet, starts the
// leaderboard read, shows its rows in the first frame after they are built (giving up after a
// minute), and then lists at most 20 listed players from copies of the row template, the
// player's own entry marked, and again in a row of its own. Equal scores share a rank on the
// board the game ranks itself; the games service's ranked board comes with its own ranks, of
// the period chosen (Today, This week or All time).
class HighscoreController : public eng::Component {
  public:
    static constexpr int kMaxRows = LeaderboardRead::kMaxRows;
    static constexpr double kGiveUpSeconds = 60;  // of game time, from the screen's start

    eng::Ref<eng::GameObject> highscorePanel;
    // Its child 2 holds the Arabic loading text, child 3 the English one.
    eng::Ref<eng::GameObject> loadingPanel;
    eng::Ref<eng::GameObject> errorPanel;
    eng::Ref<eng::GameObject> webPageBtn;  // shown while the cloud has a page of the board
    // The period switch, shown while the games service ranks the board; its buttons in the
    // order of svc::GamesClient::Period (day, week, all), the chosen one lit.
    eng::Ref<eng::GameObject> periodSwitch;
    std::vector<eng::Ref<eng::Button>> periodButtons;
    std::string periodLit = "button_light", periodUnlit = "glow";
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
    // Reads the board of another period (0 today, 1 this week, 2 all time) and shows it.
    void ShowPeriod(int period);
    eng::Routine GetFFScores(bool signingIn);

    // The listed rows and the own row as they show (rank, name, score, crown), and which panel
    // is up.
    void describe(nlohmann::json& out) const override;

    // Plays the verified game of a listed entry (a tap on its row), when the cloud keeps one.
    void watchEntry(const std::string& playerId);

  private:
    void buildRows(const std::vector<PlayerScore>& sorted);
    void showOwnRow(const PlayerScore& entry, int position);
    void addListedRow(const PlayerScore& entry, bool own);
    void followDisplayName(const PlayerScore& own, const UserData& me);
    void finish(bool listShown);
    void clearRows();
    void lightPeriod();

    int listCount = 0;
    int lastListedScore_ = 0, lastListedRank_ = 0;
    std::vector<eng::Ref<ScoreUnit>> rows_;
    eng::RoutineHandle reading_;
};

}  // namespace game
