// The settings screen: five switches, then the language buttons.
#include "content/scenes/screens.h"

#include <string>

#include "content/prefabs/language_buttons.h"
#include "content/prefabs/localized.h"
#include "content/prefabs/switch.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/ui/button.h"
#include "game/core/toggle_button.h"
#include "game/gameplay/level_controller.h"
#include "game/localization/language_button.h"
#include "game/screens/scene_controller.h"

namespace content {

namespace {

// The five switches, each with its caption from the string tables; the leaderboard switch
// follows the network switch. Arabic puts the captions on the right and the switches on the left.
void settingsSwitches(Screen& s, game::LanguageButton& languages) {
    using Type = game::ToggleOption::Type;
    // One table entry per switch. The member pointer `field` says which LevelController field
    // receives the finished switch, so a single loop body can fill five different fields.
    struct Row {
        Type type;
        const char* name;
        eng::Ref<game::ToggleOption> game::LevelController::*field;
        const char* key;
        const char* en;
    };
    const Row rows[] = {
        {Type::SOUND, "soundButton", &game::LevelController::soundButton, "settings.sound",
         "Sound"},
        {Type::TUTORIAL, "tutorialButton", &game::LevelController::tutorialButton,
         "settings.tutorial", "Tutorial"},
        {Type::NETWORK, "networkButton", &game::LevelController::networkButton,
         "settings.networkSwitch", "Online features"},
        {Type::POSTDATA, "postButton", &game::LevelController::postButton, "settings.leaderboard",
         "Show me on the leaderboard"},
        {Type::PARENTAL_GATE, "parentalButton", &game::LevelController::parentalButton,
         "settings.parentalGate", "Parental gate"},
    };
    eng::GameObject* card = image(s.scene, "switches", s.canvas, {0, 300}, {1000, 660}, "board");
    // Rows are centred at 250, 125, 0, -125 and -250. With a height of 120 the last one ends at
    // -310, inside the card's lower edge at -330, so a sixth row would need a taller card or a
    // smaller step.
    float y = 250;
    for (const Row& r : rows) {
        eng::GameObject* line =
            widget(s.scene, std::string(r.name) + "Row", card, {0, y}, {920, 120});
        eng::TextLabel* caption = localized(label(s.scene, "caption", line, {-210, 0}, {480, 115},
                                                  r.en, 44, eng::TextAlignment::Left, kInk),
                                            r.key);
        s.level->*r.field = settingsSwitch(s.scene, r.name, line, {250, 0}, r.type);
        // Caption and switch are both listed, since mirroring only one of them would put it on top
        // of the other.
        languages.mirrored.push_back(&caption->gameObject());
        languages.mirrored.push_back(&(s.level->*r.field)->gameObject());
        y -= 125;
    }
    game::ToggleOption* network = s.level->networkButton.get();
    // The list takes the inner toggleButton of the leaderboard switch, not its ToggleOption. Both
    // fields are filled by the loop above, so this has to come after it.
    network->butoonsToDisable.push_back(s.level->postButton->toggleButton);
    s.level->networkFeaturesBtn = network;
}

}  // namespace

void buildSettingsScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::SETTING);
    title(s, "settings.title", "Settings", 720);
    // The language buttons are built first, as the argument, because the switches add their
    // captions and toggles to that component's mirrored list.
    settingsSwitches(s, *languageButtons(scene, s.canvas));
    // soundButton is set by settingsSwitches, so the first selection can't be made any earlier.
    select(s.level->soundButton->gameObject().getComponent<eng::Button>(), s);
    homeButton(s, &game::SceneController::SettingToHomeScreen);
}

}  // namespace content
