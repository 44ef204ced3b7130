// The central state: counters, progress, settings, sync flags and the shared widgets.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/core/types.h"

namespace eng {
class Animator;
class GameObject;
class InputModule;
class Rigidbody;
class TextLabel;
}  // namespace eng

namespace game {

class AudioController;
class GameScreen;
class ParentalGateControl;

// Everything the screens share: the counters of the game being played, the player's progress
// and settings, the sign-in and sync flags, the drop-mix band, and the widgets every screen
// uses. It lives under the managers' root for the whole run; everyone reaches it through
// `instance`.
class GameManager : public eng::Component {
  public:
    int scores = 0;
    int hits = 0;
    int diffeculty = 0;
    bool failed = false;
    bool finish = false;
    int totalScores = 100;
    DiffcultyLevel level = DiffcultyLevel::EASY;
    int rewardedCoins = 0;
    int yumblerFruits = 0;
    int cruncherFruits = 0;
    int itemAmulet = 0;
    int newCoinsAmount = 0;
    ControllerType controllerType = ControllerType::PC;
    bool retryLevel = false;
    bool pauseScreenShowed = false;
    bool play = false;
    bool titleScreenTranisition = false;
    eng::Ref<eng::Animator> mainCoinsContainer;
    eng::Ref<eng::TextLabel> mainCoinsText, mainCoinsTextStroke;
    eng::Ref<eng::Animator> savingContainer;
    eng::Ref<AudioController> _audio;
    eng::Ref<eng::GameObject> blockPanel;
    eng::Ref<eng::Animator> loadingPanel;
    eng::Ref<ParentalGateControl> parentalGateControl;
    int ff_highscore = 0;
    std::string userId;
    bool parentalGate = true;
    int language = 0;
    bool sound = true;
    bool tutorial = true;
    bool allowToConnect = false;
    bool showInLeaderBoard = false;
    bool askedToConnect = false;
    bool agreementAccepted = false;
    bool agreementScreenShowed = false;
    bool connected = false;
    bool connected1stTime = false;
    bool itemsLoaded = false;
    bool ffScoresLoaded = false;
    bool errorItemPosting = false;
    bool errorItemLoading = false;
    bool errorFFPosting = false;
    bool level1 = false, level2 = false, level3 = false, level4 = false, level5 = false,
         level6 = false;

    // The best-score and the items uploads, set by the online services when they start; the
    // best-score update waits for the first, which saves what came of it. Empty while there are no
    // online services.
    std::function<eng::Routine()> postFFScoreRequest;
    std::function<eng::Routine()> postItemsRequest;

    // What the network switch asks of the floors above, each set by the component that does
    // it when it wakes: the online half signs in and out, the screens open the sign-in
    // agreement. An empty one does nothing.
    static inline void (*signIn)() = nullptr;
    static inline void (*signOut)() = nullptr;
    static inline void (*openSignInAgreement)() = nullptr;

    static inline eng::Ref<GameManager> instance;

    void awake() override;
    void start() override;

    // The save file. InitializeData runs once a run: at start-up, or earlier for a driver
    // command that comes before the first frame. SaveData is false when the save failed.
    void InitializeData();
    void LoadData();
    bool SaveData();

    void InitailizeTexts();
    void UpdateHUD();

    // The end of a game. The Zureza Zozezi sequence starts once per game, when it fails; the
    // best-score update runs in every frame of a failed game; the Dodoz Udozi check waits for
    // the drop budget to be used up.
    eng::Routine showAchievement();
    eng::Routine UpdateFFHighscore();
    eng::Routine VivarIzoziController();
    // Starts the Dodoz Udozi check on that game screen, so that it stops with the screen,
    // unless a check is running already: a game never ends twice.
    void startVivarIzoziCheck(GameScreen& screen);

    // Difficulty: the drop-mix band from the score level, and the falling speed and drop
    // interval of each released collectable.
    void dropsControl();
    static void diffecultyChanger(eng::Rigidbody& body);
    static void Easy(eng::Rigidbody& body);
    static void Normal(eng::Rigidbody& body);
    static void Hard(eng::Rigidbody& body);
    static void VeryHard(eng::Rigidbody& body);
    static void AmuDif(eng::Rigidbody& body);

    // Input names of the platform controller for the screen's input module.
    void pcControls() {}
    void switchControls();
    void ps4Controls();
    void xboxControls() {}

    void ResetData();
    // The settings switches: each changes its setting (asking the parental gate or the
    // sign-in agreement first where it must), redraws the screen's switch and saves.
    void enableSound();
    void enableTutorial();
    void enableLeaderBoard();
    void enableParentalGate();
    void enableNetworkFeatures();
    void DeactivateButtons();
    void ActivateButtons();
    // Both coin labels show `rewardedCoins`.
    void showCoins();

    // How often the end-of-game sequence started in this run (for tools and tests).
    int achievementsStarted() const { return achievementsStarted_; }

  private:
    void setFirstRunDefaults();
    void setButtonsInteractable(bool on);
    bool dataInitialized_ = false;
    eng::InputModule* inputModule() const;
    int achievementsStarted_ = 0;
    eng::RoutineHandle vivarIzoziCheck_;
};

// Whether the player's language is written right to left; without the central state the game
// speaks English.
bool currentLanguageRightToLeft();

// Keeps the managers' root alive across screens; a second copy destroys itself.
class ManagersContainer : public eng::Component {
  public:
    static inline eng::Ref<ManagersContainer> instance;
    void awake() override;
};

}  // namespace game
