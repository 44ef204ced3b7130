// The tutorial's panels, paged before a game, and the game's start after it.
#include "game/screens/tutorial_controller.h"
#include "game/screens/screen_table.h"

#include <array>
#include <optional>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "engine/core/show.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/start_text.h"

namespace game {

using eng::show;

namespace {
constexpr double kSlideOut = 1.25;  // seconds of game time for the panels to slide away

using Panel = eng::Ref<eng::GameObject> TutorialController::*;

// The mode of the game underneath; none without a game screen.
std::optional<LevelMode> gameMode() {
    const LevelController* level = LevelController::instance.get();
    if (!level) return std::nullopt;
    return level->mode();
}
}  // namespace

// One panel index of one mode: the panel and which of the three buttons show.
struct TutorialController::Row {
    Panel panel;
    bool next, prev, play;
};

const TutorialController::Row* TutorialController::currentRow() const {
    // clang-format off
    using Rows = std::array<Row, 6>;
    static const Rows kVivureVorira = {{
        {&TutorialController::controlPanel,       true,  false, false},
        {&TutorialController::vivureVoriraPanel,  true,  true,  false},
        {&TutorialController::amuletPanel,        true,  true,  false},
        {&TutorialController::yumblerFruitPanel,  true,  true,  false},
        {&TutorialController::cruncherFruitPanel, true,  true,  false},
        {&TutorialController::tutorialInfoPanel,  false, true,  true},
    }};
    static const Rows kVivarIzozi = {{
        {&TutorialController::controlPanel,       true,  false, false},
        {&TutorialController::vivarIzoziPanel,    true,  true,  false},
        {&TutorialController::tutorialInfoPanel,  false, true,  true},
    }};
    // clang-format on
    const std::optional<LevelMode> mode = gameMode();
    if (!mode || panelIndex < 1 || panelIndex > lastIndex(*mode)) return nullptr;
    const Rows& rows = *mode == LevelMode::VivureVorira ? kVivureVorira : kVivarIzozi;
    return &rows[size_t(panelIndex - 1)];
}

void TutorialController::awake() {
    eng::claimInstance(instance, this);
}

// Every opening of the tutorial begins at the controls panel.
void TutorialController::start() {
    RestPanel();
    panelIndex = 1;
}

void TutorialController::update() {
    const GameManager* gm = GameManager::instance.get();
    if (gm && gm->play) return;  // the panels are sliding out: leave them as they are
    const Row* row = currentRow();
    if (!row) return;
    if (bool& shownAlready = panelFlag(panelIndex); !shownAlready) {
        RestPanel();
        shownAlready = true;
    }
    show(this->*(row->panel), true);
    show(rightButton, row->next);
    show(leftButton, row->prev);
    show(playButton, row->play);
}

void TutorialController::SelectNextPanel() {
    TutorialController* current = instance.get();
    const std::optional<LevelMode> mode = gameMode();
    if (current && mode && current->panelIndex < lastIndex(*mode)) ++current->panelIndex;
}

void TutorialController::SelectPrevPanel() {
    TutorialController* current = instance.get();
    if (current && current->panelIndex > 1) --current->panelIndex;
}

void TutorialController::RestPanel() {
    for (Panel panel :
         {&TutorialController::controlPanel, &TutorialController::vivureVoriraPanel,
          &TutorialController::vivarIzoziPanel, &TutorialController::amuletPanel,
          &TutorialController::yumblerFruitPanel, &TutorialController::cruncherFruitPanel,
          &TutorialController::tutorialInfoPanel})
        show(this->*panel, false);
    for (int32_t index = 1; index <= 6; ++index) panelFlag(index) = false;
}

void TutorialController::Play() {
    if (GameManager* gm = GameManager::instance.get()) gm->play = true;
    StartCoroutine(waitForStart());
}

// The panels slide away, the start prompt of the player's language comes up, and the tutorial
// screen goes; the game itself starts when the player uses the prompt.
eng::Routine TutorialController::waitForStart() {
    if (panelContainer) panelContainer->setBool("slide_out", true);
    co_await eng::waitSeconds(kSlideOut);
    const LevelController* level = LevelController::instance.get();
    if (StartText* prompt = level ? level->prompt(currentLanguageRightToLeft()) : nullptr) {
        prompt->gameObject().setActive(true);
        if (SoundManager* pool = SoundManager::instance.get())
            pool->PlayCertainClip(prompt->startSound);
    }
    engine().unloadScene(screens::kTutorial.index);
}

bool& TutorialController::panelFlag(int32_t index) {
    std::array<bool*, 6> flags = {&firstPanelActivated, &secondPanelActivated,
                                  &thirdPanelActivated, &forthPanelActivated,
                                  &fifthPanelActivated, &sixthPanelActivated};
    return *flags[size_t(index - 1)];
}

int32_t TutorialController::lastIndex(LevelMode mode) {
    return mode == LevelMode::VivureVorira ? 6 : 3;
}

}  // namespace game
