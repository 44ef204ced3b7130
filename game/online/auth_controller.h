// Signs the player in by itself on the title screen.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// Signs the player in by itself when the game opens on the title screen with network
// features allowed. Its object survives screen changes; a second copy destroys itself, so
// this happens once per run.
class AuthController : public eng::Component {
  public:
    static inline eng::Ref<AuthController> instance;

    void awake() override;
    void start() override;
};

}  // namespace game
