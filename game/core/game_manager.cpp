// The central state's start-up, heads-up display, language variants, controls and buttons.
#include "game/core/game_manager.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "engine/core/show.h"
#include "engine/ui/button.h"
#include "engine/ui/input_module.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_screen.h"
#include "game/core/parental_gate_control.h"

namespace game {

using eng::show;

// The sound hook captures nothing and looks up `instance` on each call, so it reports the current
// `sound` value after a settings change and gives nullopt when there is no manager.
void GameManager::awake() {
    claimInstance(instance, this);
    SoundManager::soundSetting = [] {
        const GameManager* gm = instance.get();
        return gm ? std::optional(gm->sound) : std::nullopt;
    };
    if (blockPanel) blockPanel->setActive(false);
}

// The order matters: InitializeData must come before InitailizeTexts, which picks texts by the
// loaded `language`, and before showCoins, which prints the loaded `rewardedCoins`. The session
// flags are cleared by hand because the save file does not hold them.
void GameManager::start() {
    connected = false;
    failed = false;
    finish = false;
    dropsControl();
    InitializeData();
    InitailizeTexts();
    if (controllerType == ControllerType::PS4) ps4Controls();
    if (controllerType == ControllerType::Switch) switchControls();
    // A program started directly in a Dodoz Udozi screen: its check may not be running yet.
    if (GameScreen* screen = GameScreen::current.get(); screen &&
                                                        screen->sceneType == SceneType::GAMESCENE &&
                                                        screen->mode() == LevelMode::VivarIzozi)
        startVivarIzoziCheck(*screen);
    showCoins();
}

void GameManager::showCoins() {
    const std::string coins = std::to_string(rewardedCoins);
    for (auto* label : {mainCoinsText.get(), mainCoinsTextStroke.get()})
        if (label) label->setText(coins);
}

// The widgets are found by child position, the English text first and the Arabic one right after
// it, so reordering children in the scene shows the wrong texts.
void GameManager::InitailizeTexts() {
    const bool arabic = rightToLeft(language);
    if (eng::Animator* overlay = loadingPanel.get()) {
        show(overlay->gameObject().child(1), !arabic);
        show(overlay->gameObject().child(2), arabic);
    }
    if (ParentalGateControl* gate = parentalGateControl.get()) {
        eng::GameObject& g = gate->gameObject();
        if (eng::GameObject* texts = g.child(0)) {
            show(texts->child(2), !arabic);
            show(texts->child(3), arabic);
        }
        show(g.child(3), !arabic);
        show(g.child(4), arabic);
    }
}

// Does nothing unless a game screen is current and its game has started, so scores, hits and the
// drop band stay untouched under menus and the start prompt.
void GameManager::UpdateHUD() {
    GameScreen* screen = GameScreen::current.get();
    if (!screen || screen->sceneType != SceneType::GAMESCENE || !screen->gameRunning()) return;
    // Clamped before anything reads it, so neither the label nor the score level derived below can
    // be negative.
    if (scores < 0) scores = 0;
    if (screen->score) screen->score->setText(std::to_string(scores));
    if (screen->mode() == LevelMode::VivureVorira) {
        if (screen->damage) screen->damage->setValue(float(hits));
        // The tenth hit fails the game.
        if (hits > 9) {
            // Only the turn from running to failed ends the game: a contact still pending
            // when it fails must not start a second end sequence and a second reward.
            const bool wasRunning = !failed;
            failed = true;
            if (screen->gauge) screen->gauge->setBool("gauge_complete", true);
            if (wasRunning) StartCoroutine(showAchievement());
        }
    }
    // Integer division: 699 gives level 69, which leaves the band as it is, while 700 gives 70 and
    // selects band 2.
    diffeculty = scores / 10;
    dropsControl();
}

// Prefers the module the current screen has registered and otherwise searches the scene by object
// name; null when neither exists, and the callers then rename nothing.
eng::InputModule* GameManager::inputModule() const {
    if (GameScreen* screen = GameScreen::current.get())
        if (screen->standaloneInput) return screen->standaloneInput.get();
    // The managers may start before the first screen's controller has found its module.
    eng::GameObject* events = engine().find("EventSystem");
    return events ? events->getComponent<eng::InputModule>() : nullptr;
}

void GameManager::switchControls() {
    if (eng::InputModule* m = inputModule()) {
        m->horizontalAxis = "Switch Horizontal";
        m->verticalAxis = "Switch Vertical";
        m->submitButton = "Switch Submit";
        m->cancelButton = "Switch Cancel";
    }
}

// Unlike the Switch variant, this leaves `horizontalAxis` with the name it already has.
void GameManager::ps4Controls() {
    if (eng::InputModule* m = inputModule()) {
        m->verticalAxis = "PS4 Vertical";
        m->submitButton = "PS4 Submit";
        m->cancelButton = "PS4 Cancel";
    }
}

// Clears progress in memory only: the coin labels and the save file keep the old values until
// showCoins and SaveData run. The user id and the settings are not touched.
void GameManager::ResetData() {
    rewardedCoins = yumblerFruits = cruncherFruits = itemAmulet = ff_highscore = 0;
    itemsLoaded = ffScoresLoaded = false;
}

// Reaches objects by their "Button" tag, so a button without the tag keeps its state, and a tagged
// object without a Button component is skipped.
void GameManager::setButtonsInteractable(bool on) {
    for (eng::GameObject* o : engine().findAllWithTag("Button"))
        if (auto* b = o->getComponent<eng::Button>()) b->interactable = on;
}

void GameManager::DeactivateButtons() {
    setButtonsInteractable(false);
}
void GameManager::ActivateButtons() {
    setButtonsInteractable(true);
}

bool currentLanguageRightToLeft() {
    const GameManager* gm = GameManager::instance.get();
    return gm && rightToLeft(gm->language);
}

void ManagersContainer::awake() {
    // Only the copy that wins the claim is kept across scenes, and the GameManager below it
    // survives with it.
    if (claimInstance(instance, this)) engine().keepAcrossScenes(&gameObject());
}

}  // namespace game
