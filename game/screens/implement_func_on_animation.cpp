#include "game/screens/implement_func_on_animation.h"

#include "engine/core/object.h"
#include "game/audio/audio_controller.h"
#include "game/core/game_manager.h"
#include "game/screens/transition_controller.h"

namespace game {

void ImplementFuncOnAnimation::StartLevel() {
    if (TransitionController* t = TransitionController::instance.get()) t->StartLevel();
}

void ImplementFuncOnAnimation::AddCoinsAmount() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    gm->rewardedCoins += gm->newCoinsAmount;
    gm->showCoins();
    gm->SaveData();
    if (gm->_audio) gm->_audio->PlayClip("Cash Register");
}

void ImplementFuncOnAnimation::DisableObject() { gameObject().setActive(false); }

}  // namespace game
