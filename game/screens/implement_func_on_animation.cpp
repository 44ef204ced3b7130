#include "game/screens/implement_func_on_animation.h"

#include "engine/core/object.h"
#include "game/screens/transition_controller.h"

namespace game {

void ImplementFuncOnAnimation::StartLevel() {
    if (TransitionController* t = TransitionController::instance.get()) t->StartLevel();
}

void ImplementFuncOnAnimation::DisableObject() { gameObject().setActive(false); }

}  // namespace game
