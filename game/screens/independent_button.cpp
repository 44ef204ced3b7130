// The handlers of the screens' buttons: navigation, pause, the agreement's answer.
#include "game/screens/independent_button.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/core/game_manager.h"
#include "game/core/toggle_option.h"
#include "game/gameplay/level_controller.h"
#include "game/online/fb_manager.h"
#include "game/screens/scene_controller.h"
#include "game/screens/tutorial_controller.h"

namespace game {

namespace {
constexpr double kTogglePulse = 0.02;  // seconds of game time the toggled boolean stays true
}  // namespace

void IndependentButton::StartGame() {
    SceneController::withInstance([](SceneController& c) { c.StartGame(); });
}

void IndependentButton::Back() {
    SceneController::withInstance([](SceneController& c) { c.BackToPrevScene(); });
}

// Goes straight to the engine, so unlike the handlers that use withInstance it also works when no
// SceneController exists.
void IndependentButton::TitleScreen() {
    engine().loadScene(SceneController::kTitleScreen);
}

void IndependentButton::HidePauseScreen() {
    SceneController::withInstance([](SceneController& c) { c.HidePauseScreen(); });
}

void IndependentButton::Retry() {
    SceneController::withInstance([](SceneController& c) { c.RetryFromPauseScreen(); });
}

void IndependentButton::Quit() {
    SceneController::withInstance([](SceneController& c) { c.QuitFromPauseScreen(); });
}

// Goes through leaveGame, so a second press is ignored, and the reload waits one second and then
// for the items upload. The pause screen's retry reloads at once.
void IndependentButton::RetryFromMainCanvas() {
    SceneController::withInstance([](SceneController& c) { c.Retry(); });
}

void IndependentButton::QuitFromMainCanvas() {
    SceneController::withInstance([](SceneController& c) { c.Quit(); });
}

void IndependentButton::Play() {
    if (TutorialController* tutorial = TutorialController::instance.get()) tutorial->Play();
}

void IndependentButton::DisableTitleScreenMask() {
    if (GameManager* gm = GameManager::instance.get()) gm->titleScreenTranisition = true;
}

void IndependentButton::setTrigger(const char* trigger) {
    if (auto* animator = gameObject().getComponent<eng::Animator>()) animator->setTrigger(trigger);
}

// Pairs this component's own animator with its own parameter name, so a caller holding another
// IndependentButton drives that one's boolean.
void IndependentButton::setBool(bool on) const {
    if (auto* animator = gameObject().getComponent<eng::Animator>())
        animator->setBool(animatorParameter, on);
}

// The boolean stays true afterwards; only ToggleAnim sets it back.
void IndependentButton::TriggerAnimation(IndependentButton& animator) {
    animator.setBool(true);
}

void IndependentButton::ToggleAnimation(IndependentButton& animator) {
    StartCoroutine(ToggleAnim(&animator));
}

// Holds a Ref rather than a plain reference because the target may be destroyed during the wait,
// hence the second check before clearing the boolean.
eng::Routine IndependentButton::ToggleAnim(eng::Ref<IndependentButton> animator) {
    if (animator) animator->setBool(true);
    co_await eng::waitSeconds(kTogglePulse);
    if (animator) animator->setBool(false);
}

// Accepting turns network features on and starts the sign-in; declining turns them off. Either
// way the question counts as asked, the agreement closes and the answer is saved.
void IndependentButton::AgreementButton() {
    GameManager* gm = GameManager::instance.get();
    // Without the central state the answer is dropped and the agreement stays open.
    if (!gm) return;
    gm->allowToConnect = agree;
    gm->askedToConnect = true;
    gm->showInLeaderBoard = agree;
    if (agree) {
        // Declining leaves this flag as it was. If it is still false, HighscoreScreen can offer
        // the agreement again, after the parental gate when that is on.
        gm->agreementAccepted = true;
        if (FBManager* fb = FBManager::instance.get()) fb->Connect();
    }
    // Also clears agreementScreenShowed, without which LoadSignInAgreement would refuse to open
    // the agreement again.
    SceneController::withInstance([](SceneController& c) { c.UnloadSignInAgreement(); });
    // Runs after allowToConnect has its new value, so the toggle is initialised with the answer
    // already in place.
    if (LevelController* level = LevelController::instance.get())
        if (ToggleOption* network = level->networkFeaturesBtn.get()) network->InitToggle();
    gm->SaveData();
}

}  // namespace game
