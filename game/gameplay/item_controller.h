// An item button of a game screen.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/core/types.h"

namespace eng {
class Animator;
class Image;
class TextLabel;
}  // namespace eng

namespace game {

class AudioController;
class GameManager;
class LevelController;

// An item button of a game screen: shows how many of its item the player owns, greys its
// picture when there are none, and, tapped while the game runs, spends one and applies it.
// The Yumbler fruit heals one point of damage, the Doredero fruit starts a Doredero period,
// the lucky amulet a lucky effect of 15 s followed by a second of cool-down.
class ItemController : public eng::Component {
  public:
    ItemType item = ItemType::YUMBLER_FRUIT;
    eng::Ref<eng::TextLabel> itemCounter, itemStroke;
    eng::Ref<eng::Image> itemImg;
    eng::Color color;  // the picture's tint; its alpha follows the count
    eng::Ref<AudioController> audioControl;
    eng::Ref<eng::Animator> anim;  // triggers "click" and "disabled_click"
    bool clickable = true;         // the lucky amulet is ready: no effect and no cool-down running
    eng::Ref<LevelController> lvlController;
    eng::Ref<GameManager> gameManager;

    void start() override;
    void update() override;

    // Bound to the button: the only entry for a tap. Every tap saves.
    void OnItemClick();
    void UseYumblerFruit();
    void UseCruncherFruit();
    eng::Routine UseLuckyAmulet();
    void UpdateYumblerFruitInfo();
    void UpdateCruncherFruitInfo();
    void UpdateLuckyAmuletInfo();
    void AmuFadeIn();
    void AmuFadeOut();

  private:
    void showCount(int count);
    // The tap's feedback: "click" and "Item Clicked", or "disabled_click" and "Disabled Button".
    void feedback(bool used);
};

}  // namespace game
