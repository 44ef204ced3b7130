// The current screen as the central state sees it: its kind, the widgets of a game's end and
// heads-up display, and the settings screen's switches; the screen's controller fills it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/core/types.h"

namespace eng {
class Animator;
class GameObject;
class InputModule;
class Slider;
class TextLabel;
}  // namespace eng

namespace game {

class ToggleOption;

class GameScreen : public eng::Component {
  public:
    SceneType sceneType = SceneType::NONE;
    eng::Ref<eng::Slider> damage;
    eng::Ref<eng::TextLabel> score;
    eng::Ref<eng::GameObject> arNewRecord, enNewRecord;
    eng::Ref<eng::GameObject> arWishingLuckTitle, enWishingLuckTitle;
    eng::Ref<eng::GameObject> arExcellent, enExcellent;
    // The score display and the place it moves to when a Zureza Zozezi game fails.
    eng::Ref<eng::GameObject> scoreContainer, finalScorePos;
    eng::Ref<eng::Animator> gauge;
    bool activateButton = false;
    eng::Ref<eng::InputModule> standaloneInput;
    // The settings screen's switches, and the network switch that the sign-in agreement
    // redraws.
    eng::Ref<ToggleOption> soundButton, tutorialButton, postButton, networkButton, parentalButton;
    eng::Ref<ToggleOption> networkFeaturesBtn;

    // The screen that claimed to be the current one (its controller's single instance).
    static inline eng::Ref<GameScreen> current;

    // The game of this screen runs: a start prompt has been used.
    virtual bool gameRunning() const = 0;
    // The mode of the screen's drop spawner.
    virtual LevelMode mode() const = 0;
    // A game that ended well (a new record, a finished Dodoz Udozi game): the screen cheers.
    virtual void cheer() {}
    // The coins a game earned fly to the coin counter, which credits them as they land.
    virtual void coinsEarned(int /*coins*/) {}
};

}  // namespace game
