// The tutorial in front of a game.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/core/types.h"

namespace eng {
class Animator;
class GameObject;
}  // namespace eng

namespace game {

// The tutorial in front of a game: a row of panels paged with next and previous buttons, six
// for Zureza Zozezi and three for Dodoz Udozi. Every frame it shows the panel and the buttons of
// the current index for the game's mode; the last panel's play button closes it and brings up
// the start prompt.
class TutorialController : public eng::Component {
  public:
    eng::Ref<eng::GameObject> controlPanel, vivureVoriraPanel, vivarIzoziPanel, amuletPanel,
        yumblerFruitPanel, cruncherFruitPanel, tutorialInfoPanel;
    eng::Ref<eng::Animator> panelContainer;  // its boolean "slide_out" moves the panels away
    eng::Ref<eng::GameObject> rightButton, leftButton, playButton;
    int32_t panelIndex = 1;  // counted from 1
    // Set while that index is on display, so that moving to another index hides the old panel
    // once rather than every frame.
    bool firstPanelActivated = false, secondPanelActivated = false, thirdPanelActivated = false,
         forthPanelActivated = false, fifthPanelActivated = false, sixthPanelActivated = false;

    static inline eng::Ref<TutorialController> instance;

    void awake() override;
    void start() override;
    void update() override;

    void SelectNextPanel();
    void SelectPrevPanel();
    void RestPanel();
    void Play();
    eng::Routine waitForStart();

  private:
    struct Row;
    // The row of the index for the current game's mode, or null where the mode has none.
    const Row* currentRow() const;
    bool& panelFlag(int32_t index);
    // The index of the mode's last panel, the one with the play button.
    static int32_t lastIndex(LevelMode mode);
};

}  // namespace game
