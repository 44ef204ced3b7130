// Sharing, behind the parental gate whatever the gate setting says.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

class ParentalGateControl;

// Sharing, behind the parental gate whatever the gate setting says.
class GameControl : public eng::Component {
  public:
    eng::Ref<ParentalGateControl> parentalGateControl;

    // Shares after a right answer; a wrong one leaves the gate up with a new question.
    void ShareWithParentalGate();
    void Share();
};

}  // namespace game
