// The item buttons: healing, the Doredero form and the lucky effect.
#include "game/gameplay/item_controller.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "game/audio/audio_controller.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/replay/replay_system.h"

namespace game {

namespace {

constexpr double kLuckySeconds = 15;
constexpr double kLuckyCoolDown = 1;
constexpr float kAmuletSoundPitch = 2;

// The lucky effect's sounds play higher than they were authored.
void playHigh(Sound& sound) {
    sound.pitch = kAmuletSoundPitch;
    if (SoundManager* pool = SoundManager::instance.get()) pool->PlayCertainClip(sound);
}

void setFadeIn(const eng::Ref<eng::Animator>& animator, bool on) {
    if (animator) animator->setBool("fade_in", on);
}

}  // namespace

void ItemController::start() {
    lvlController = LevelController::instance;
    gameManager = GameManager::instance;
    anim = gameObject().getComponent<eng::Animator>();
    // The game screen's own copy of the managers goes when the screen was reached through the
    // menus (the first copy lives on), and its sounds with it: play the surviving ones.
    if (!audioControl && gameManager) audioControl = gameManager->_audio;
}

void ItemController::update() {
    switch (item) {
        case ItemType::YUMBLER_FRUIT:
            UpdateYumblerFruitInfo();
            break;
        case ItemType::CRUNCHER_FRUIT:
            UpdateCruncherFruitInfo();
            break;
        case ItemType::LUKCY_AMULET:
            UpdateLuckyAmuletInfo();
            break;
    }
}

void ItemController::UpdateYumblerFruitInfo() {
    if (gameManager) showCount(gameManager->yumblerFruits);
}

void ItemController::UpdateCruncherFruitInfo() {
    if (gameManager) showCount(gameManager->cruncherFruits);
}

void ItemController::UpdateLuckyAmuletInfo() {
    if (gameManager) showCount(gameManager->itemAmulet);
}

// None left (or a count that went below zero) shows "0" on a half-transparent picture.
void ItemController::showCount(int count) {
    const std::string text = count > 0 ? std::to_string(count) : "0";
    for (auto* label : {itemCounter.get(), itemStroke.get()})
        if (label) label->setText(text);
    color.a = count > 0 ? 1.0f : 0.5f;
    if (itemImg) itemImg->setColor(color);
}

void ItemController::OnItemClick() {
    GameManager* gm = gameManager.get();
    if (!gm || !replay::allow(engine(), replay::tapOf(item))) return;
    if (!gm->failed && lvlController && lvlController->gameRunning()) {
        switch (item) {
            case ItemType::LUKCY_AMULET:
                StartCoroutine(UseLuckyAmulet());
                break;
            case ItemType::CRUNCHER_FRUIT:
                UseCruncherFruit();
                break;
            case ItemType::YUMBLER_FRUIT:
                UseYumblerFruit();
                break;
        }
    }
    gm->SaveData();
}

void ItemController::feedback(bool used) {
    if (anim) anim->setTrigger(used ? "click" : "disabled_click");
    if (audioControl) audioControl->PlayClip(used ? "Item Clicked" : "Disabled Button");
}

// A Yumbler fruit only heals: with no damage taken it is not spent.
void ItemController::UseYumblerFruit() {
    GameManager* gm = gameManager.get();
    if (!gm) return;
    const bool heals = gm->hits > 0 && gm->yumblerFruits > 0;
    feedback(heals);
    if (!heals) return;
    --gm->yumblerFruits;
    --gm->hits;
    if (lvlController && lvlController->damage) lvlController->damage->setValue(float(gm->hits));
}

// Spent even when the Yumbler already is the Doredero: the periods overlap.
void ItemController::UseCruncherFruit() {
    GameManager* gm = gameManager.get();
    if (!gm) return;
    const bool owned = gm->cruncherFruits > 0;
    feedback(owned);
    if (!owned) return;
    --gm->cruncherFruits;
    if (PlayerController* player = PlayerController::instance.get())
        StartCoroutine(player->ReleaseCruncher());
}

eng::Routine ItemController::UseLuckyAmulet() {
    GameManager* gm = gameManager.get();
    const bool ready = gm && gm->itemAmulet > 0 && clickable;
    feedback(ready);
    if (!ready) co_return;
    clickable = false;
    --gm->itemAmulet;
    AmuFadeIn();
    co_await eng::waitSeconds(kLuckySeconds);
    AmuFadeOut();
    co_await eng::waitSeconds(kLuckyCoolDown);
    clickable = true;
}

void ItemController::AmuFadeIn() {
    DropsController* drops = lvlController ? lvlController->drops.get() : nullptr;
    if (!drops) return;
    playHigh(drops->amuFadeinSound);
    drops->lucky = true;
    setFadeIn(drops->luckyAmuletBG, true);
    setFadeIn(drops->amuletLight, true);
}

void ItemController::AmuFadeOut() {
    DropsController* drops = lvlController ? lvlController->drops.get() : nullptr;
    if (!drops) return;
    playHigh(drops->amuFadeoutSound);
    setFadeIn(drops->luckyAmuletBG, false);
    setFadeIn(drops->amuletLight, false);
    drops->lucky = false;
}

}  // namespace game
