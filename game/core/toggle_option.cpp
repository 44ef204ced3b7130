// A switch bound to one setting: drawn from the setting, a tap asks the central state.
#include "game/core/toggle_option.h"

#include "game/core/game_manager.h"
#include "game/core/toggle_button.h"

namespace game {

namespace {

bool setting(const GameManager& gm, ToggleOption::Type type) {
    switch (type) {
        case ToggleOption::Type::SOUND:
            return gm.sound;
        case ToggleOption::Type::TUTORIAL:
            return gm.tutorial;
        case ToggleOption::Type::POSTDATA:
            return gm.showInLeaderBoard;
        case ToggleOption::Type::NETWORK:
            return gm.allowToConnect;
        case ToggleOption::Type::PARENTAL_GATE:
            return gm.parentalGate;
    }
    return false;
}

}  // namespace

// A switch is drawn by toggling it from the opposite of the setting, so a greyed-out switch
// keeps its look.
void ToggleOption::InitToggle() {
    const GameManager* gm = GameManager::instance.get();
    ToggleButton* button = toggleButton.get();
    if (!gm || !button) return;
    const bool on = setting(*gm, optionType);
    button->isOn = !on;
    button->Toggle();
    if (optionType != Type::NETWORK) return;
    for (const auto& dependent : butoonsToDisable) {
        ToggleButton* d = dependent.get();
        if (!d) continue;
        if (on) {
            d->isOn = gm->showInLeaderBoard;
            d->EnableToggle();
        } else {
            d->isOn = true;
            d->Toggle();
            d->DisableToggle();
        }
    }
}

void ToggleOption::FireTrigger() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    switch (optionType) {
        case Type::SOUND:
            gm->enableSound();
            break;
        case Type::TUTORIAL:
            gm->enableTutorial();
            break;
        case Type::POSTDATA:
            gm->enableLeaderBoard();
            break;
        case Type::NETWORK:
            gm->enableNetworkFeatures();
            break;
        case Type::PARENTAL_GATE:
            gm->enableParentalGate();
            break;
    }
}

}  // namespace game
