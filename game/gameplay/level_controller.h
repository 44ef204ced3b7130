// One per screen: its kind and the widgets other components need.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/core/game_screen.h"

namespace eng {
class Animator;
class Button;
class GameObject;
}  // namespace eng

namespace game {

class DropsController;
class GameManager;
class Menu;
class StartText;

// One per screen: what kind of screen it is and the widgets other components need. It resets
// the game counters when the screen starts, shows the objects of the current language, and in
// a game screen watches for the end of the game and brings up retry and quit.
class LevelController : public GameScreen {
  public:
    eng::Ref<DropsController> drops;
    eng::Ref<eng::GameObject> arStartText, enStartText;
    eng::Ref<eng::GameObject> titleScreenTransitionBG;
    // "Game over" in each language: up from the frame a game ends until the screen goes, so
    // the wait for the banners and for retry and quit reads as the end of the game.
    eng::Ref<eng::GameObject> arGameOver, enGameOver;
    std::vector<eng::Ref<eng::GameObject>> enTextsObjects, arTextsObjects;
    eng::Ref<eng::Animator> startBtn;
    eng::Ref<eng::Animator> vivureVorira, vivarIzozi;
    eng::Ref<eng::GameObject> retryBtn, quitBtn;
    eng::Ref<eng::Button> pauseBtn;
    // The difficulty menu's elements per language, in menu order.
    std::vector<eng::Ref<Menu>> arMenus, enMenus;
    eng::Ref<eng::GameObject> arMenuObject, enMenuObject;
    eng::Ref<eng::Animator> difAnim;
    bool retryClick = false;
    bool quitClick = false;
    bool gameStarted = false;
    eng::Ref<eng::Button> startButton, retry, quit;  // the start button: `start` is the engine step
    eng::Ref<GameManager> gameManager;

    static inline eng::Ref<LevelController> instance;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void Initiate();
    void buttonActivation();
    void VivureVoriraAnimation() { setSelected(vivureVorira, true); }
    void ExitVivureVoriraAnimation() { setSelected(vivureVorira, false); }
    void VivarIzoziAnimation() { setSelected(vivarIzozi, true); }
    void ExitVivarIzoziAnimation() { setSelected(vivarIzozi, false); }
    // The difficulty menu's next and previous buttons: still once the game is on its way.
    void SelectNextElement();
    void SelectPrevElement();

    // Uploads the best score or the items from this screen and waits for them to end (for
    // widgets and animation events).
    void PostFFScore();
    void PostItems();
    eng::Routine WaitForPostingFFScore();
    eng::Routine WaitForPostingItems();

    bool gameRunning() const override;
    LevelMode mode() const override;
    void cheer() override;
    void coinsEarned(int coins) override;
    StartText* prompt(bool arabic) const;
    void describe(nlohmann::json& out) const override;

  private:
    static void setSelected(eng::Ref<eng::Animator>& animator, bool on);
    void showLanguageObjects(bool arabic);
};

}  // namespace game
