// The shop: balance and counts, the item panel, purchases and refusals.
#include "game/shop/shop_manager.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/audio/audio_controller.h"
#include "game/core/game_manager.h"
#include "game/shop/inventory_manager.h"
#include "game/shop/item.h"
#include "game/shop/slot.h"
#include "wire/start_rules.h"

namespace game {

namespace {

// The central state's count of an item, and the bound that count plus a pack must stay below.
struct Stock {
    int* count;
    int cap;
};

// The count comes back as a pointer into the central state, so BuyItem adds to the real number
// through it, while atCap and showOwned only read it.
Stock stockOf(GameManager& gm, ItemType type) {
    switch (type) {
        case ItemType::YUMBLER_FRUIT:
            return {&gm.yumblerFruits, wire::kItemBounds.yumblerFruits};
        case ItemType::CRUNCHER_FRUIT:
            return {&gm.cruncherFruits, wire::kItemBounds.cruncherFruits};
        case ItemType::LUKCY_AMULET:
            return {&gm.itemAmulet, wire::kItemBounds.luckyAmulets};
    }
    // Reached only by a type value outside the three cases; it is then counted as yumbler fruit,
    // so the pointer is never null.
    return {&gm.yumblerFruits, wire::kItemBounds.yumblerFruits};
}

void setNumber(const eng::Ref<eng::TextLabel>& label, int value) {
    if (label) label->setText(std::to_string(value));
}

void fire(const eng::Ref<eng::Animator>& animator, const char* trigger) {
    if (animator) animator->setTrigger(trigger);
}

}  // namespace

void ShopManager::awake() {
    eng::claimInstance(instance, this);
    if (Panel) Panel->gameObject().setActive(false);
}

// The references come first because the three calls after them read gameManager: without it
// arabic() answers false and UpdateStock returns at once.
void ShopManager::start() {
    inventoryManager = InventoryManager::instance;
    gameManager = GameManager::instance;
    alignDescription(arabic());
    UpdateStock();
}

bool ShopManager::arabic() const {
    return gameManager && rightToLeft(gameManager->language);
}

void ShopManager::alignDescription(bool ar) {
    if (description)
        description->setAlignment(ar ? eng::TextAlignment::Right : eng::TextAlignment::Left);
}

// Called after each step that may have changed coins or counts, since the labels hold copies of
// the numbers and do not follow the central state themselves.
void ShopManager::UpdateStock() {
    GameManager* gm = gameManager.get();
    if (!gm) return;
    setNumber(coinText, gm->rewardedCoins);
    setNumber(yumblerFruitText, gm->yumblerFruits);
    setNumber(cruncherFruitText, gm->cruncherFruits);
    setNumber(amuletGoldenText, gm->itemAmulet);
    showOwned();
    gm->showCoins();  // the coin counter at the top agrees
}

namespace {

// A pack more would not stay below the item's cap.
bool atCap(GameManager& gm, const Item& item) {
    // With a cap of 10 and a pack of 3, a count of 6 passes (9 is below 10) but 7 does not (10 is
    // not), so purchases bring a count to cap - 1 at most.
    const Stock stock = stockOf(gm, item.type);
    return *stock.count + item.qtn >= stock.cap;
}

}  // namespace

void ShopManager::showOwned() {
    GameManager* gm = gameManager.get();
    // Before any slot has been chosen there is no item to count, so the owned label and the buy
    // button stay as they are.
    if (!gm || !slot || !slot->item) return;
    setNumber(owned, *stockOf(*gm, slot->item->type).count);
    if (eng::Button* buy = buyButton.get()) {
        // Only the cap greys the button out. An item the player cannot afford keeps a live button,
        // and the press is answered by the money message in OnBuyItem.
        const bool full = atCap(*gm, *slot->item);
        buy->interactable = !full;
        if (auto* art = buy->gameObject().getComponent<eng::Image>())
            art->setColor(full ? eng::Color{0.55f, 0.55f, 0.55f, 1} : eng::Color{1, 1, 1, 1});
    }
}

void ShopManager::ShowItemPanel(Slot& chosen) {
    if (Panel) Panel->gameObject().setActive(true);
    UpdateItemInfo(chosen);
    fire(Panel, "item_appear");
}

void ShopManager::UpdateItemInfo(Slot& chosen) {
    // Remembered before anything else because showOwned below, and later OnBuyItem and
    // ConfirmPurchase, work on this slot rather than on a parameter.
    slot = &chosen;
    if (priceIcon) priceIcon->gameObject().setActive(true);
    const Item* item = chosen.item;
    if (!item) return;
    if (icon) icon->sprite = item->icon;
    setNumber(price, item->price);
    const bool ar = arabic();
    alignDescription(ar);
    if (description) description->setText(ar ? item->arDescription : item->enDescription);
    if (itemName) itemName->setText(ar ? item->arName : item->enName);
    for (const auto* label : {&description, &itemName})
        if (*label) (*label)->setWordSpacing(defaultWordSpacing(ar));
    showOwned();
}

// Takes the confirm box down as well, so an open question does not outlive the panel it belongs
// to.
void ShopManager::HideItemPanel() {
    CancelPurchase();
    UpdateStock();
    fire(Panel, "item_disappear");
    if (gameManager) gameManager->SaveData();
}

void ShopManager::OnBuyItem() {
    Slot* chosen = slot.get();
    GameManager* gm = gameManager.get();
    if (!chosen || !chosen->item || !gm) return;
    // With enough coins, room for the pack and a confirm box, this only asks: nothing is charged
    // or saved until ConfirmPurchase.
    if (gm->rewardedCoins >= chosen->item->price && !atCap(*gm, *chosen->item) && confirmBox) {
        if (question)
            question->setText(arabic() ? chosen->item->arQuestion : chosen->item->enQuestion);
        confirmBox->setActive(true);
        return;
    }
    // Left over here are too few coins, a full stock, or a screen without a confirm box. Too few
    // coins wins when the stock is full too; a full stock goes on to BuyItem, which refuses it
    // itself.
    if (gm->rewardedCoins < chosen->item->price)
        MoneyMessageBox();
    else
        BuyItem(*chosen);
    UpdateStock();
    gm->SaveData();
}

void ShopManager::ConfirmPurchase() {
    CancelPurchase();
    Slot* chosen = slot.get();
    GameManager* gm = gameManager.get();
    if (!chosen || !chosen->item || !gm) return;
    BuyItem(*chosen);
    UpdateStock();
    gm->SaveData();
}

void ShopManager::CancelPurchase() {
    if (confirmBox) confirmBox->setActive(false);
}

void ShopManager::BuyItem(Slot& chosen) {
    if (inventoryManager) inventoryManager->slotIndex = chosen.index;
    GameManager* gm = gameManager.get();
    const Item* item = chosen.item;
    if (!gm || !item) return;
    const Stock stock = stockOf(*gm, item->type);
    // The same bound as atCap, tested again because OnBuyItem also sends full items here.
    if (*stock.count + item->qtn < stock.cap) {
        if (audioController) audioController->PlayClip("Cash Register");
        *stock.count += item->qtn;
        eng::Log::info("Item has been bought : " + std::to_string(*stock.count));
        // The price is for the whole pack: at price 2 with qtn 3, 10 coins and a count of 4 become
        // 8 coins and 7.
        gm->rewardedCoins -= item->price;
        fire(messageboxAnimator, "bought_trigger");
    } else {
        ItemMessageBox();
    }
    if (inventoryManager) inventoryManager->UpdateSlots();
    UpdateStock();
}

void ShopManager::MoneyMessageBox() {
    refuse(moneyText.get(), "money_trigger");
}
void ShopManager::ItemMessageBox() {
    refuse(itemText.get(), "item_trigger");
}

void ShopManager::refuse(eng::TextLabel* text, const char* trigger) {
    const bool ar = arabic();
    // Without a label only the styling is skipped; the sound and the trigger still tell the
    // player.
    if (text) {
        text->setWordSpacing(defaultWordSpacing(ar));
        // the refusal reads a little smaller than the panel's text, Arabic a little larger
        text->setFontSize(ar ? 54 : 46);
    }
    if (audioController) audioController->PlayClip("Disabled Button");
    fire(messageboxAnimator, trigger);
}

}  // namespace game
