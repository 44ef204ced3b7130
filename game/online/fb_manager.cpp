#include "game/online/fb_manager.h"

#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/core/game_manager.h"

namespace game {

namespace {
void block(bool on) {
    if (GameManager* gm = GameManager::instance.get())
        if (gm->blockPanel) gm->blockPanel->setActive(on);
}
}  // namespace

void FBManager::awake() {
    eng::claimInstance(instance, this);
}

// There is no games service to sign in with yet: the attempt fails at once and the player
// stays signed out.
void FBManager::Connect() {
    block(true);
    eng::Log::error("SignInOnClick: Failed to Sign into Play Games Services.");
    block(false);
}

}  // namespace game
