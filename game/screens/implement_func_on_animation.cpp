// The handlers screen animations call: scenes, objects, the consent and the way into a game.
#include "game/screens/implement_func_on_animation.h"

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/audio/audio_controller.h"
#include "game/core/game_manager.h"
#include "game/core/parental_gate_control.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/menu_manager.h"
#include "game/screens/scene_controller.h"
#include "game/screens/transition_controller.h"

namespace game {

namespace {
// Passes animation events on to the scene controller, the transition controller and the game
// manager, which holds the state that outlives a handler. The way into Vivure Vorira is the one
// with a choice to make: until askedToConnect is set, a press leads to the sign-in agreement,
// behind the parental gate where that is on, instead of to the level. Coins are credited here too,
// and saved at once.
void askToConnect(GameManager& gm) {
    SceneController::withInstance([](SceneController& c) { c.LoadSignInAgreement(); });
    gm.askedToConnect = true;
    gm.SaveData();
}
}  // namespace

void ImplementFuncOnAnimation::StartVivarIzozi() {
    // The entry is prepared before the controller is told to start; StartVivureVorira has no such
    // step.
    SceneController::prepareEntry(SceneController::kVivarIzoziScene);
    SceneController::withInstance([](SceneController& c) { c.StartVivarIzozi(); });
}

void ImplementFuncOnAnimation::StartVivureVorira() {
    SceneController::withInstance([](SceneController& c) { c.StartVivureVorira(); });
}

void ImplementFuncOnAnimation::StartLevel() {
    if (TransitionController* t = TransitionController::instance.get()) t->StartLevel();
}

// Whatever the answer, the question counts as asked: the next press goes to the game.
void ImplementFuncOnAnimation::TransitionToVivureVorira() {
    const LevelController* level = LevelController::instance.get();
    GameManager* gm = GameManager::instance.get();
    if (!level || level->sceneType != SceneType::SELECTSCREEN || !gm) return;
    if (gm->askedToConnect) {
        SceneController::withInstance([](SceneController& c) { c.transitionToLevel(); });
    } else if (gm->parentalGate) {
        if (ParentalGateControl* gate = gm->parentalGateControl.get())
            gate->Show([](bool right) {
                GameManager* state = GameManager::instance.get();
                if (!state) return;
                if (right) return askToConnect(*state);
                // not asked again; the gate stays up with a new sum for a grown-up to answer
                state->askedToConnect = true;  // saved with the next save
            });
    } else {
        askToConnect(*gm);
    }
}

// Goes straight to the level, with neither the question nor the select screen check.
void ImplementFuncOnAnimation::TransitionToVivarIzozi() {
    SceneController::withInstance([](SceneController& c) { c.transitionToLevel(); });
}

void ImplementFuncOnAnimation::LoadCertainScene(int sceneIndex) {
    engine().loadScene(sceneIndex);
}

void ImplementFuncOnAnimation::DisableObject() {
    gameObject().setActive(false);
}

// Each event credits the amount again: the game end decides how often it fires.
void ImplementFuncOnAnimation::AddCoinsAmount() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    // The sum stops at the type's limit instead of overflowing. newCoinsAmount is not cleared, so
    // two events with 50 credit 100. Adding comes first so that the display and the save have the
    // new total.
    gm->rewardedCoins = eng::addSaturating(gm->rewardedCoins, gm->newCoinsAmount);
    gm->showCoins();
    gm->SaveData();
    if (_audio) _audio->PlayClip("Cash Register");
}

}  // namespace game
