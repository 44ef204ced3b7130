// The screen's controller: reset at start, language objects, the end of a game, retry and quit.
#include "game/gameplay/level_controller.h"

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "engine/core/show.h"
#include "engine/ui/button.h"
#include "engine/ui/input_module.h"
#include "engine/ui/slider.h"
#include "game/core/game_manager.h"
#include "game/gameplay/catch_feedback.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/menu_manager.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/start_text.h"
#include "game/replay/replay_system.h"

namespace game {

using eng::show;

void LevelController::awake() {
    // A controller whose claim on `instance` is refused stops here: it does not become `current`
    // and reports no built screen to the replay system.
    if (!claimInstance(instance, this)) return;
    current = this;
    if (sceneType == SceneType::GAMESCENE) replay::screenBuilt(engine());
}

void LevelController::onDestroy() {
    if (sceneType == SceneType::GAMESCENE) replay::screenGone(engine());
}

void LevelController::start() {
    gameManager = GameManager::instance;
    engine().time().setTargetFrameRate(30);
    Initiate();
    if (eng::GameObject* events = engine().find("EventSystem"))
        standaloneInput = events->getComponent<eng::InputModule>();
    // Initiate() has to come first: it zeroes the counters and clears `failed` and `finish`, so
    // the check begins with a fresh game and not with the result of the last one.
    if (sceneType == SceneType::GAMESCENE && mode() == LevelMode::VivarIzozi && gameManager)
        gameManager->startVivarIzoziCheck(*this);
    if (sceneType == SceneType::TITLESCREEN) {
        // The Button component sits on the second child (index 1) of the start button's object.
        // Without that child `startButton` stays as it was.
        if (startBtn)
            if (eng::GameObject* child = startBtn->gameObject().child(1))
                startButton = child->getComponent<eng::Button>();
        if (GameManager* gm = GameManager::instance.get())
            show(titleScreenTransitionBG, !gm->titleScreenTranisition);
    }
}

// Called by start() on every kind of screen, so the counters of the last game are cleared on
// entering a menu too. `totalScores` begins at 100, not at 0.
void LevelController::Initiate() {
    GameManager* gm = GameManager::instance.get();
    if (gm) {
        gm->scores = 0;
        gm->hits = 0;
        gm->totalScores = 100;
    }
    if (sceneType == SceneType::GAMESCENE) {
        show(retryBtn, false);
        show(quitBtn, false);
        // Both prompts are cleared, whichever language is shown, because gameRunning() reports a
        // running game as soon as either one has `startGame` set.
        for (bool arabic : {true, false})
            if (StartText* p = prompt(arabic)) p->startGame = false;
        if (gm) gm->showCoins();
        if (mode() == LevelMode::VivureVorira) {
            if (damage) damage->setValue(0);
            for (auto* o : {&arNewRecord, &enNewRecord, &arWishingLuckTitle, &enWishingLuckTitle})
                show(*o, false);
        } else {
            show(arExcellent, false);
            show(enExcellent, false);
        }
    }
    // The click flags are reset on the registered controller, since that is the one
    // buttonActivation() reads.
    if (LevelController* current = instance.get()) current->retryClick = current->quitClick = false;
    // update() tests these flags each frame. Left set from the last game, they would bring up
    // "game over" on the first frame of the new one.
    if (gm) gm->failed = gm->finish = false;
    // Without a game manager the language counts as left to right, so the `en` objects are the
    // ones shown.
    const bool arabic = gm && rightToLeft(gm->language);
    if (sceneType == SceneType::DIFFICULTY) {
        show(arMenuObject, arabic);
        show(enMenuObject, !arabic);
        if (MenuManager* menu = MenuManager::instance.get()) menu->InitiateMenu();
    }
    if (sceneType != SceneType::INTRO) showLanguageObjects(arabic);
}

void LevelController::showLanguageObjects(bool arabic) {
    for (auto& o : arTextsObjects) show(o, arabic);
    for (auto& o : enTextsObjects) show(o, !arabic);
}

void LevelController::update() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    // a lost game keeps its pose and its best-score update going every frame
    if (gm->failed)
        if (PlayerController* player = PlayerController::instance.get()) player->Lost();
    // The labels are written on every frame, for showing as well as hiding, so they follow a
    // change of the flags or of the language without any further call.
    const bool over = sceneType == SceneType::GAMESCENE && (gm->failed || gm->finish);
    show(arGameOver, over && rightToLeft(gm->language));
    show(enGameOver, over && !rightToLeft(gm->language));
    if (gm->failed || gm->finish) buttonActivation();
}

// update() calls this on each frame after the end of a game, so the buttons are shown again and
// again. The click flags stop that: without them a button hidden after a tap would be back on the
// next frame. Nothing appears until `activateButton` is set.
void LevelController::buttonActivation() {
    LevelController* current = instance.get();
    if (!current || !activateButton || current->retryClick || current->quitClick) return;
    show(retryBtn, true);
    show(quitBtn, true);
}

void LevelController::SelectNextElement() {
    if (MenuManager* menu = MenuManager::instance.get(); menu && !gameStarted)
        menu->SelectNextElement();
}

void LevelController::SelectPrevElement() {
    if (MenuManager* menu = MenuManager::instance.get(); menu && !gameStarted)
        menu->SelectPrevElement();
}

void LevelController::setSelected(eng::Ref<eng::Animator>& animator, bool on) {
    if (animator) animator->setBool("selected", on);
}

// Null when the language has no prompt object or the object carries no StartText; callers have to
// test the result.
StartText* LevelController::prompt(bool arabic) const {
    const auto& o = arabic ? arStartText : enStartText;
    return o ? o->getComponent<StartText>() : nullptr;
}

bool LevelController::gameRunning() const {
    for (bool arabic : {true, false})
        if (StartText* p = prompt(arabic); p && p->startGame) return true;
    return false;
}

// A screen without a spawner counts as VivureVorira, which also decides the branch Initiate()
// takes.
LevelMode LevelController::mode() const {
    return drops ? drops->mode : LevelMode::VivureVorira;
}

void LevelController::cheer() {
    if (CatchFeedback* fx = CatchFeedback::instance.get()) fx->Cheer();
}

void LevelController::coinsEarned(int coins) {
    if (CatchFeedback* fx = CatchFeedback::instance.get()) fx->CoinsEarned(coins);
}

void LevelController::describe(nlohmann::json& out) const {
    out["level"] = {{"sceneType", name(sceneType)},
                    {"activateButton", activateButton},
                    {"retryClick", retryClick},
                    {"quitClick", quitClick},
                    {"gameStarted", gameStarted}};
}

// Returns at once; the upload goes on in the coroutine. Code that must wait for the end awaits
// WaitForPostingFFScore() itself.
void LevelController::PostFFScore() {
    StartCoroutine(WaitForPostingFFScore());
}

void LevelController::PostItems() {
    StartCoroutine(WaitForPostingItems());
}

eng::Routine LevelController::WaitForPostingFFScore() {
    // The request is a callable that may be unset; the routine then ends without waiting for
    // anything.
    if (GameManager* gm = GameManager::instance.get(); gm && gm->postFFScoreRequest)
        co_await gm->postFFScoreRequest();
}

eng::Routine LevelController::WaitForPostingItems() {
    if (GameManager* gm = GameManager::instance.get(); gm && gm->postItemsRequest)
        co_await gm->postItemsRequest();
}

}  // namespace game
