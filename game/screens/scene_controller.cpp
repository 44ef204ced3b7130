// The screen graph: navigation, pause, retry and quit, and the waits for uploads.
#include "game/screens/scene_controller.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/platform/storage/system_info.h"
#include "engine/ui/button.h"
#include "game/core/game_manager.h"
#include "game/core/parental_gate_control.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/menu_manager.h"
#include "game/gameplay/start_text.h"
#include "game/online/db_manager.h"
#include "game/replay/replay_system.h"
#include "game/screens/transition_controller.h"

namespace game {

namespace {
constexpr double kLeaveDelay = 1.0;      // seconds of game time between retry or quit and leaving
constexpr double kPausedQuitWait = 6.5;  // seconds of real time for the upload of a paused quit

void resetDifficulty(GameManager& gm) {
    gm.diffeculty = 0;
    gm.dropsControl();
}
}  // namespace

void SceneController::awake() {
    eng::claimInstance(instance, this);
    GameManager::openSignInAgreement = [] {
        withInstance([](SceneController& c) { c.LoadSignInAgreement(); });
    };
}

void SceneController::start() {
    const LevelController* level = LevelController::instance.get();
    if (!level || level->sceneType != SceneType::TITLESCREEN || !level->startBtn) return;
    if (eng::GameObject* child = level->startBtn->gameObject().child(1))
        startButton = child->getComponent<eng::Button>();
}

void SceneController::HomeScreen() {
    engine().loadScene(kTitleScreen);
}

void SceneController::SettingScreen() {
    engine().loadScene(kSettingScreen);
}

void SceneController::ShopScreen() {
    engine().loadScene(kShopScreen);
}

void SceneController::SettingToHomeScreen() {
    StartCoroutine(WaitForFFScoreToHomeScreen());
}

void SceneController::ShopToHomeScreen() {
    StartCoroutine(WaitForItemToHomeScreen());
}

eng::Routine SceneController::WaitForFFScoreToHomeScreen() {
    return homeAfter(&DBManager::PostFFScoreRequest);
}

eng::Routine SceneController::WaitForItemToHomeScreen() {
    return homeAfter(&DBManager::PostItemsRequest);
}

// The blocker only goes up when there is an upload to take it down again.
eng::Routine SceneController::homeAfter(Upload request) {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->blockPanel && DBManager::instance) gm->blockPanel->setActive(true);
    co_await upload(request);
    engine().loadScene(kTitleScreen);
}

eng::Routine SceneController::upload(Upload request) {
    if (DBManager* db = DBManager::instance.get()) co_await (db->*request)();
}

// The leaderboard needs a signed-in player; getting there may take the parental gate and the
// sign-in agreement first.
void SceneController::HighscoreScreen() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (gm->allowToConnect) {
        // the leaderboard signs in first when it must, showing the wait and how it ended
        engine().loadScene(kLeaderboardScreen);
    } else if (gm->parentalGate) {
        if (ParentalGateControl* gate = gm->parentalGateControl.get())
            gate->Show([](bool right) {  // a wrong answer leaves the gate up with a new sum
                const GameManager* state = GameManager::instance.get();
                if (state && right && !state->agreementAccepted)
                    withInstance([](SceneController& c) { c.LoadSignInAgreement(); });
            });
    } else if (!gm->agreementAccepted) {
        LoadSignInAgreement();
    }
}

void SceneController::StartGame() {
    if (startButton) startButton->interactable = false;  // a second tap opens nothing twice
    engine().loadScene(kSelectScreen);
}

// Retry and quit after a game leave it once: a second press while the first is on its way
// would upload and load again.
bool SceneController::leaveGame(bool retry) {
    LevelController* level = LevelController::instance.get();
    if (!level) return true;
    if (level->retryClick || level->quitClick) return false;
    if (StartText* prompt = level->prompt(currentLanguageRightToLeft())) prompt->startGame = false;
    (retry ? level->retryClick : level->quitClick) = true;
    return true;
}

void SceneController::Retry() {
    if (!leaveGame(true)) return;
    if (GameManager* gm = GameManager::instance.get()) {
        gm->failed = gm->finish = false;
        gm->totalScores = 100;
        resetDifficulty(*gm);
    }
    StartCoroutine(RetryGame());
}

eng::Routine SceneController::RetryGame() {
    co_await eng::waitSeconds(kLeaveDelay);
    co_await upload(&DBManager::PostItemsRequest);
    engine().loadScene(engine().activeSceneIndex());
}

void SceneController::Quit() {
    if (!leaveGame(false)) return;
    if (GameManager* gm = GameManager::instance.get()) {
        gm->retryLevel = gm->play = false;
        resetDifficulty(*gm);
    }
    StartCoroutine(QuitGame());
}

eng::Routine SceneController::QuitGame() {
    co_await eng::waitSeconds(kLeaveDelay);
    co_await upload(&DBManager::PostItemsRequest);
    engine().loadScene(kSelectScreen);
}

// The game screen is the active scene under the pause screen; reloading it alone drops the
// pause screen too. The rest runs before the load takes effect.
void SceneController::RetryFromPauseScreen() {
    GameManager* gm = GameManager::instance.get();
    if (gm) gm->retryLevel = true;
    engine().loadScene(engine().activeSceneIndex());
    if (gm) {
        gm->pauseScreenShowed = false;
        resetDifficulty(*gm);
    }
    engine().time().setTimeScale(1);
}

void SceneController::QuitFromPauseScreen() {
    GameManager* gm = GameManager::instance.get();
    if (gm) gm->retryLevel = gm->play = false;
    StartCoroutine(WaitForPostingItemsQuit());
    if (gm) {
        gm->pauseScreenShowed = false;
        resetDifficulty(*gm);
    }
}

// The items upload is not waited for: a signed-in player with a network gets a fixed while of
// real time for it (game time stands still), everyone else leaves after a frame.
eng::Routine SceneController::WaitForPostingItemsQuit() {
    if (DBManager* db = DBManager::instance.get()) StartCoroutine(db->PostItemsRequest());
    const GameManager* gm = GameManager::instance.get();
    const eng::SystemInfo* system = engine().platform().system;
    if (gm && gm->connected && system && system->reachable())
        co_await eng::waitRealSeconds(kPausedQuitWait);
    else
        co_await eng::waitFrame();
    if (GameManager* state = GameManager::instance.get(); state && state->savingContainer)
        state->savingContainer->setTrigger("exit_save");
    engine().loadScene(kSelectScreen);
    engine().time().setTimeScale(1);
}

void SceneController::BackToPrevScene() {
    engine().loadSceneAsync(engine().activeSceneIndex() - 1);
}

void SceneController::transitionToLevel() {
    if (LevelController* level = LevelController::instance.get()) level->gameStarted = true;
    if (TransitionController* t = TransitionController::instance.get();
        t && t->SlideIn && t->canvasSliderIn)
        t->canvasSliderIn->setBool("scroll_in", true);
}

void SceneController::StartVivarIzozi() {
    engine().loadSceneAsync(kVivarIzoziScene);
}

void SceneController::StartVivureVorira() {
    prepareEntry(kVivureVoriraScene);
    engine().loadSceneAsync(kVivureVoriraScene);
}

void SceneController::prepareEntry(std::string_view scene) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (scene == kVivureVoriraScene) gm->level = DiffcultyLevel::GRADUAL;
    if (scene == kVivarIzoziScene)
        if (const MenuManager* menu = MenuManager::instance.get())
            gm->level = menu->lastDifSelected;
}

void SceneController::ShowPauseScreen() {
    const LevelController* level = LevelController::instance.get();
    GameManager* gm = GameManager::instance.get();
    if (!level || !gm || !level->gameRunning() || gm->finish || gm->failed ||
        gm->pauseScreenShowed || !replay::allow(engine(), replay::Action::Pause))
        return;
    engine().time().setTimeScale(0);
    gm->pauseScreenShowed = true;
    setPauseButton(false);
    engine().loadSceneAsync(kPauseScreen, eng::LoadMode::Additive);
}

void SceneController::HidePauseScreen() {
    if (!replay::allow(engine(), replay::Action::Resume)) return;
    engine().time().setTimeScale(1);
    setPauseButton(true);
    engine().unloadScene(kPauseScreen);
    if (GameManager* gm = GameManager::instance.get()) gm->pauseScreenShowed = false;
}

void SceneController::setPauseButton(bool on) {
    const LevelController* level = LevelController::instance.get();
    eng::Button* button = level ? level->pauseBtn.get() : nullptr;
    if (!button) return;
    button->setEnabled(on);
    eng::Log::info(button->interactable ? "True" : "False");
}

// Opened from two places in one frame, the agreement still loads once; the buttons underneath
// stay unusable until it is answered.
void SceneController::LoadSignInAgreement() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || gm->agreementScreenShowed) return;
    gm->agreementScreenShowed = true;
    gm->DeactivateButtons();
    engine().loadSceneAsync(kAgreementScreen, eng::LoadMode::Additive);
}

void SceneController::UnloadSignInAgreement() {
    if (GameManager* gm = GameManager::instance.get()) {
        gm->agreementScreenShowed = false;
        gm->ActivateButtons();
    }
    engine().unloadScene(kAgreementScreen);
}

}  // namespace game
