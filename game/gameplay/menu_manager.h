// The difficulty menu of the difficulty screen.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/audio/sound.h"
#include "game/core/types.h"

namespace game {

class LevelController;
class Menu;

// The difficulty menu: shows the difficulty chosen last when the screen opens, steps through
// the elements of the player's language without wrapping, writes the choice into the central
// state and clicks a little higher with every step forward and lower with every step back.
class MenuManager : public eng::Component {
  public:
    using MenuList = std::vector<eng::Ref<Menu>>;

    MenuList arMenu, enMenu;  // the level controller's lists as the last step found them
    eng::Ref<Menu> lastElementSelected;
    DiffcultyLevel lastDifSelected = DiffcultyLevel::EASY;
    float pitch = 2.0f;
    Sound buttonChanger;

    static inline eng::Ref<MenuManager> instance;

    void awake() override;
    void start() override;

    void InitiateMenu();
    // The first element whose object is shown; 0 when none is.
    static int GetSelectedElement(const MenuList& list);
    void SelectNextElement() { step(+1); }
    void SelectPrevElement() { step(-1); }

  private:
    void step(int direction);
    // The current list of the screen (`arMenus` in Arabic, `enMenus` otherwise), kept in
    // `arMenu` or `enMenu`; null without a level controller.
    const MenuList* currentList();
    void click() const;
};

}  // namespace game
