// The sign-in once per run on the title screen.
#include "game/online/auth_controller.h"

#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "game/core/game_manager.h"
#include "game/gameplay/level_controller.h"
#include "game/online/fb_manager.h"

namespace game {

// The object is kept across scenes only when this component's claim on the instance succeeds.
void AuthController::awake() {
    if (eng::claimInstance(instance, this)) engine().keepAcrossScenes(&gameObject());
}

void AuthController::start() {
    const LevelController* level = LevelController::instance.get();
    const GameManager* gm = GameManager::instance.get();
    // Connecting needs the title screen, a manager that allows it and no connection yet. A missing
    // level controller or manager also ends it here.
    if (!level || level->sceneType != SceneType::TITLESCREEN || !gm || !gm->allowToConnect ||
        gm->connected)
        return;
    if (FBManager* fb = FBManager::instance.get()) fb->Connect();
}

}  // namespace game
