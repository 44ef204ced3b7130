// The screen graph and the ways between the screens.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/screens/screen_table.h"

namespace eng {
class Button;
}

namespace game {

class DBManager;

// The screen graph: which screen each step of navigation opens and how (alone, or added on
// top of the current one), pause and resume, retry and quit, the uploads that must end before
// the player leaves the settings and the shop, and the guarded way to the leaderboard. One per
// screen; a screen added on top (pause, sign-in agreement) keeps the controller underneath.
class SceneController : public eng::Component {
  public:
    // Build indices; the two game screens are opened by name.
    static constexpr int kTitleScreen = screens::kTitle.index;
    static constexpr int kSelectScreen = screens::kModeSelection.index;
    static constexpr int kPauseScreen = screens::kPause.index;
    static constexpr int kSettingScreen = screens::kSettings.index;
    static constexpr int kLeaderboardScreen = screens::kLeaderboard.index;
    static constexpr int kAgreementScreen = screens::kAgreement.index;
    static constexpr int kShopScreen = screens::kShop.index;
    static constexpr const char* kVivureVoriraScene = screens::kVivureVorira.name;
    static constexpr const char* kVivarIzoziScene = screens::kVivarIzozi.name;

    // The title screen's start button (`start` is the engine's start-up step).
    eng::Ref<eng::Button> startButton;

    static inline eng::Ref<SceneController> instance;
    // Calls `call` with the current controller, when there is one.
    template <class F>
    static void withInstance(F&& call) {
        if (SceneController* controller = instance.get()) call(*controller);
    }

    void awake() override;
    void start() override;

    void HomeScreen();
    void SettingScreen();
    void ShopScreen();
    void SettingToHomeScreen();
    void ShopToHomeScreen();
    void HighscoreScreen();
    void StartGame();
    void Retry();
    void RetryFromPauseScreen();
    void Quit();
    void QuitFromPauseScreen();
    void BackToPrevScene();
    void transitionToLevel();
    void StartVivarIzozi();
    void StartVivureVorira();
    // What the way into a game screen does to the central state before the screen opens:
    // Zureza Zozezi always plays GRADUAL, Dodoz Udozi the difficulty chosen last in the menu.
    // A program started in a screen (--scene) calls it too, so it plays as the game's way would.
    static void prepareEntry(std::string_view scene);
    // Pauses a running game; does nothing before the game has started, after it has ended or
    // while the pause screen is up. The program also calls it when the window loses focus.
    void ShowPauseScreen();
    void HidePauseScreen();
    void LoadSignInAgreement();
    void UnloadSignInAgreement();

    eng::Routine WaitForFFScoreToHomeScreen();
    eng::Routine WaitForItemToHomeScreen();
    eng::Routine RetryGame();
    eng::Routine QuitGame();
    eng::Routine WaitForPostingItemsQuit();

  private:
    using Upload = eng::Routine (DBManager::*)();
    // Runs the upload (if there is a database) and waits for its end.
    static eng::Routine upload(Upload request);
    eng::Routine homeAfter(Upload request);
    // Marks the game as being left by retry or quit; false when it is being left already.
    bool leaveGame(bool retry);
    void setPauseButton(bool on);
};

}  // namespace game
