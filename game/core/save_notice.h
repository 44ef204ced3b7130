// The notice that tells the player a save failed or a broken save was reset, and tries again.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Animator;
}

namespace game {

// Shows what the save has to tell the player ("failed", "reset" or "saved", triggers of its
// animator, whose looks hold the texts in the current language) and, while saving fails,
// writes the newest save again every few seconds of real time, paused or not.
class SaveNotice : public eng::Component {
  public:
    static constexpr double kRetrySeconds = 5;

    eng::Ref<eng::Animator> look;

    void update() override;

  private:
    double nextRetry_ = -1;
};

}  // namespace game
