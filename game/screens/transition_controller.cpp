// The slider canvases and the start of a game once the screen is in.
#include "game/screens/transition_controller.h"
#include "game/screens/screen_table.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/start_text.h"

namespace game {

namespace {
constexpr double kPromptDelay = 1.0;  // seconds of game time before the start prompt shows
}  // namespace

void TransitionController::awake() {
    eng::claimInstance(instance, this);
}

void TransitionController::start() {
    const GameManager* gm = GameManager::instance.get();
    const bool retry = gm && gm->retryLevel;
    if (SlideIn) {
        hide(canvasSliderOut);
    } else if (SlideOut && !retry) {
        hide(canvasSliderIn);  // the slide-out plays and ends in StartLevel
    } else {
        hide(canvasSliderIn);
        hide(canvasSliderOut);
        if (retry) StartLevel();  // a retry reopens the game screen without the slide
    }
}

// Without the central state there is no tutorial setting to honour: the game starts directly.
void TransitionController::StartLevel() {
    const GameManager* gm = GameManager::instance.get();
    // A build without the tutorial screen goes straight to the prompt rather than leaving the
    // player in front of a game that never starts.
    const bool tutorialThere = engine().registry().byIndex(screens::kTutorial.index) != nullptr;
    if (!gm || !gm->tutorial || gm->play || !tutorialThere)
        StartCoroutine(waitForStart());
    else
        engine().loadScene(screens::kTutorial.index, eng::LoadMode::Additive);
}

eng::Routine TransitionController::waitForStart() {
    co_await eng::waitSeconds(kPromptDelay);
    const LevelController* level = LevelController::instance.get();
    StartText* prompt = level ? level->prompt(currentLanguageRightToLeft()) : nullptr;
    if (!prompt) co_return;
    prompt->gameObject().setActive(true);
    if (SoundManager* pool = SoundManager::instance.get())
        pool->PlayCertainClip(prompt->startSound);
}

void TransitionController::hide(const eng::Ref<eng::Animator>& canvas) {
    if (canvas) canvas->gameObject().setActive(false);
}

}  // namespace game
