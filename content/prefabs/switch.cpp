// A settings switch: track, knob, captions and the setting it is bound to.
#include "content/prefabs/switch.h"

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "game/core/toggle_button.h"

namespace content {

game::ToggleOption* settingsSwitch(eng::Scene& scene, const std::string& name,
                                   eng::GameObject* parent, eng::Vec2 at,
                                   game::ToggleOption::Type type) {
    eng::GameObject* o = widget(scene, name, parent, at, {440, 130});
    o->setTag("Button");
    auto* tap = o->addComponent<eng::Button>();
    auto* look = o->addComponent<game::ToggleButton>();
    look->toggleBg = image(scene, "toggleBg", o, {0, 0}, {180, 84}, "switch_track");
    look->knob = image(scene, "knob", o, {-46, 0}, {74, 74}, "switch_knob");
    look->offPos = {-46, 0};
    look->onPos = {46, 0};
    look->buttonEnableColor = {0.35f, 0.78f, 0.3f, 1};
    look->buttonDisableColor = {0.62f, 0.58f, 0.55f, 1};
    // the caption of the side the knob stands on reads dark, the other one pale
    look->textEnableColor = {0.25f, 0.13f, 0.02f, 1};
    look->textDisableColor = {0.46f, 0.39f, 0.32f, 1};  // the side not chosen, still readable
    // The captions stand where the knob goes, in both languages.
    look->offText = localized(
        label(scene, "offText", o, {-160, 0}, {130, 80}, "Off", 38, eng::TextAlignment::Center),
        "settings.off", false);
    look->onText = localized(
        label(scene, "onText", o, {160, 0}, {130, 80}, "On", 38, eng::TextAlignment::Center),
        "settings.on", false);
    auto* option = o->addComponent<game::ToggleOption>();
    option->toggleButton = look;
    option->optionType = type;
    tap->onClick.add(eng::bind(*o, &game::ToggleOption::FireTrigger));
    return option;
}

}  // namespace content
