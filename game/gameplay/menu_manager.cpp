// The difficulty menu: the choice shown, stepped through and written into the central state.
#include "game/gameplay/menu_manager.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/show.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/menu.h"

namespace game {

using eng::show;

namespace {
constexpr float kPitchStep = 0.5f;  // the click rises a little with every step forward
constexpr float kStartPitch = 2.0f;

bool arabic() {
    return currentLanguageRightToLeft();
}

}  // namespace

// The manager comes with a container of its own; a second copy takes its whole container away.
// The first keeps its container across screens, so the difficulty chosen last (and the click's
// pitch) are still there when the difficulty screen opens again after a game.
void MenuManager::awake() {
    eng::GameObject* container = gameObject().parent();
    if (instance && instance.get() != this) {
        (container ? *container : gameObject()).destroy();
        return;
    }
    instance = this;
    if (container) engine().keepAcrossScenes(container);
}

void MenuManager::start() {
    if (MenuManager* current = instance.get()) current->pitch = kStartPitch;
}

void MenuManager::InitiateMenu() {
    const LevelController* level = LevelController::instance.get();
    if (!level) return;
    for (const auto& element : arabic() ? level->arMenus : level->enMenus)
        show(element, element && element->difficultyLevel == lastDifSelected);
}

int MenuManager::GetSelectedElement(const MenuList& list) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->gameObject().activeSelf()) return int(i);
    return 0;
}

// There is no wrap-around: at either end a step only clicks, at the pitch the click has.
void MenuManager::step(int direction) {
    const MenuList* list = currentList();
    if (!list) return;
    const int count = int(list->size());
    const int i = GetSelectedElement(*list);
    eng::Log::info(std::to_string(count) + " , " + std::to_string(count) +
                   " ,i:" + std::to_string(i));
    const int next = i + direction;
    Menu* target = next >= 0 && next < count ? (*list)[size_t(next)].get() : nullptr;
    if (!target) return click();
    lastElementSelected = target;
    lastDifSelected = target->difficultyLevel;
    show((*list)[size_t(i)], false);
    target->gameObject().setActive(true);
    if (GameManager* gm = GameManager::instance.get()) gm->level = lastDifSelected;
    pitch += kPitchStep * float(direction);
    buttonChanger.pitch = pitch;
    if (LevelController* level = LevelController::instance.get(); level && level->difAnim)
        level->difAnim->setTrigger("trigger");
    click();
}

const MenuManager::MenuList* MenuManager::currentList() {
    const LevelController* level = LevelController::instance.get();
    if (!level) return nullptr;
    if (arabic()) return &(arMenu = level->arMenus);
    return &(enMenu = level->enMenus);
}

void MenuManager::click() const {
    if (SoundManager* pool = SoundManager::instance.get()) pool->PlayCertainClip(buttonChanger);
}

}  // namespace game
