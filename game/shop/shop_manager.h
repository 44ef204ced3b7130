// The shop screen's manager.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Animator;
class Button;
class GameObject;
class Image;
class TextLabel;
}  // namespace eng

namespace game {

class AudioController;
class GameManager;
class InventoryManager;
class Slot;

// The shop screen: the coin balance and the owned counts, the item panel of the chosen slot
// in the current language, and the purchase of one pack, asked first, with its two refusals
// (too few coins, the item's cap reached, where Buy is greyed). Every attempt and every close
// of the panel saves.
class ShopManager : public eng::Component {
  public:
    eng::Ref<eng::TextLabel> coinText, yumblerFruitText, cruncherFruitText, amuletGoldenText;
    eng::Ref<eng::Animator> Panel;  // triggers "item_appear" and "item_disappear"
    eng::Ref<eng::Image> icon;
    eng::Ref<eng::TextLabel> price;
    eng::Ref<eng::Image> priceIcon;
    eng::Ref<eng::TextLabel> itemName, description;
    eng::Ref<eng::TextLabel> owned;  // how many of the chosen item the player has
    // triggers "money_trigger" and "item_trigger" for the refusals, "bought_trigger" for a purchase
    eng::Ref<eng::Animator> messageboxAnimator;
    eng::Ref<eng::TextLabel> moneyText, itemText;
    eng::Ref<InventoryManager> inventoryManager;
    eng::Ref<GameManager> gameManager;
    eng::Ref<Slot> slot;
    eng::Ref<AudioController> audioController;
    // The question a purchase asks first, with its Yes and No; without it Buy buys at once.
    eng::Ref<eng::GameObject> confirmBox;
    eng::Ref<eng::TextLabel> question;
    // Greyed and taking no taps while the chosen item is at its cap.
    eng::Ref<eng::Button> buyButton;

    static inline eng::Ref<ShopManager> instance;

    void awake() override;
    void start() override;

    void UpdateStock();
    void ShowItemPanel(Slot& chosen);
    void UpdateItemInfo(Slot& chosen);
    void HideItemPanel();
    // Buy: too few coins refuse at once; otherwise the purchase asks first.
    void OnBuyItem();
    // The answers to the question: Yes buys, No keeps the coins.
    void ConfirmPurchase();
    void CancelPurchase();
    void BuyItem(Slot& chosen);
    void MoneyMessageBox();
    void ItemMessageBox();

  private:
    void showOwned();
    void refuse(eng::TextLabel* text, const char* trigger);
    void alignDescription(bool arabic);
    bool arabic() const;
};

}  // namespace game
