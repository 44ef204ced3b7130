// Sharing, behind the parental gate.
#include "game/core/game_control.h"

#include "engine/core/log.h"
#include "game/core/parental_gate_control.h"

namespace game {

void GameControl::ShareWithParentalGate() {
    if (!parentalGateControl) {
        eng::Log::warning("no parental gate to guard sharing; nothing shared");
        return;
    }
    // The gate outlives this screen and keeps its callback, so it holds a reference that
    // reads as empty once this component is gone.
    parentalGateControl->Show([self = eng::Ref<GameControl>(this)](bool right) {
        if (right && self) self->Share();
    });
}

void GameControl::Share() {
    eng::Log::info("OK - Share() Function call from outside the ParentalGateControl class - OK");
}

}  // namespace game
