#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// Sign-in with the games service. It lives under the managers' root for the whole run;
// everyone reaches it through `instance`.
class FBManager : public eng::Component {
  public:
    static inline eng::Ref<FBManager> instance;

    void awake() override;

    // Starts the sign-in; input is blocked until it has ended, whichever way it ends.
    void Connect();
};

}  // namespace game
