// A settings switch bound to one setting of the central state.
#pragma once

#include <string>

#include "engine/core/scene.h"
#include "engine/ui/text_label.h"
#include "game/core/toggle_option.h"

namespace content {

// A settings switch for one setting: a track with a knob between "Off" and "On" captions (from
// the string tables), whose tap asks the central state to change the setting. Tagged
// "Button", so the sign-in agreement can make it unusable while it is up.
game::ToggleOption* settingsSwitch(eng::Scene& scene, const std::string& name,
                                   eng::GameObject* parent, eng::Vec2 at,
                                   game::ToggleOption::Type type);

}  // namespace content
