// Telling the player about the save, and trying a failed save again.
#include "game/core/save_notice.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "game/core/save_system.h"

namespace game {

namespace {

const char* triggerOf(SaveSystem::Notice notice) {
    switch (notice) {
        case SaveSystem::Notice::Failed:
            return "failed";
        case SaveSystem::Notice::Restored:
            return "restored";
        case SaveSystem::Notice::Reset:
            return "reset";
        case SaveSystem::Notice::Saved:
            return "saved";
    }
    return "";
}

}  // namespace

void SaveNotice::update() {
    const double now = engine().time().realTime();
    // A negative nextRetry_ means no retry is scheduled. A failure first seen at 12.0 sets it to
    // 17.0; if the try at 17.0 fails too, the next comes at 22.0.
    if (!SaveSystem::failing) {
        nextRetry_ = -1;
    } else if (nextRetry_ < 0) {
        nextRetry_ = now + kRetrySeconds;
    } else if (now >= nextRetry_) {
        nextRetry_ = SaveSystem::RetryFailedSave() ? -1 : now + kRetrySeconds;
    }
    // Taken after the retry, so a save that lands now can be told in this same frame; one notice
    // is taken per update and others wait.
    if (const auto notice = SaveSystem::TakeNotice())
        if (look) look->setTrigger(triggerOf(*notice));
}

}  // namespace game
