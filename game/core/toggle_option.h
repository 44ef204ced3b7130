// Binds a switch to one setting of the central state.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

class ToggleButton;

// Binds a switch to one setting of the central state: a tap asks the central state to change
// the setting, and the switch is redrawn from the setting afterwards.
class ToggleOption : public eng::Component {
  public:
    enum class Type { SOUND = 0, TUTORIAL = 1, POSTDATA = 2, NETWORK = 3, PARENTAL_GATE = 4 };

    eng::Ref<ToggleButton> toggleButton;
    // The switches that need network features (the leaderboard entry); only for `NETWORK`.
    std::vector<eng::Ref<ToggleButton>> butoonsToDisable;
    Type optionType = Type::SOUND;

    // Redraws the switch (and, for the network switch, the switches that depend on it) from
    // the setting.
    void InitToggle();
    // The switch was tapped: the central state's operation for this setting.
    void FireTrigger();
};

}  // namespace game
