#include "game/online/db_manager.h"

#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/core/game_manager.h"

namespace game {

void DBManager::awake() {
    eng::claimInstance(instance, this);
}

// At start-up, so that the central state is there whichever of the two was created first.
void DBManager::start() {
    if (GameManager* gm = GameManager::instance.get())
        gm->postFFScoreRequest = [] {
            // Without the database there is nothing to send the new best score to.
            DBManager* db = instance.get();
            return db ? db->PostFFScoreRequest() : eng::Routine{};
        };
}

// Nobody has signed in on this device, so there is no account to upload for.
eng::Routine DBManager::PostFFScoreRequest() {
    hideBlockPanel();
    co_return;
}

eng::Routine DBManager::PostItemsRequest() {
    eng::Log::info("Starting");
    hideBlockPanel();
    eng::Log::info("Finish");
    co_return;
}

void DBManager::hideBlockPanel() {
    if (GameManager* gm = GameManager::instance.get())
        if (gm->blockPanel) gm->blockPanel->setActive(false);
}

}  // namespace game
