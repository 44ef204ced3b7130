// The shop screen: the counts, the slots, the item panel and the message boxes.
#include "content/scenes/screens.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "content/shop/items.h"
#include "engine/anim/animator.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "game/core/game_manager.h"
#include "game/localization/mirror_in_arabic.h"
#include "game/screens/scene_controller.h"
#include "game/shop/inventory_manager.h"
#include "game/shop/item.h"
#include "game/shop/shop_manager.h"
#include "game/shop/slot.h"

namespace content {

namespace {

// An animator that shows its object's children one at a time: `trigger` shows the named one
// for a while (or, with no duration, until the next trigger), the rest of the time none.
eng::Animator* popOver(eng::GameObject* o,
                       std::initializer_list<std::pair<const char*, const char*>> shows,
                       double seconds) {
    auto* a = o->addComponent<eng::Animator>();
    eng::AnimationClip hidden(0.1, false);
    hidden.track().scale(0, {1, 1});
    for (auto [trigger, child] : shows) hidden.track(child).active(0, false);
    a->addState("hidden", hidden);
    for (auto [trigger, child] : shows) {
        eng::AnimationClip shown(seconds, false);
        for (auto [t, other] : shows) shown.track(other).active(0, std::string(other) == child);
        shown.track().scale(0, {0.7f, 0.7f}).scale(0.15, {1.05f, 1.05f}).scale(0.25, {1, 1});
        a->addTrigger(trigger);
        a->addState(child, shown);
        a->addTransition({.to = child, .when = {{trigger}}});
        a->addTransition({.from = child, .to = "hidden", .hasExitTime = true});
    }
    return a;
}

// The item panel pops up on "item_appear" and shrinks away on "item_disappear"; closed, its
// veil and card are put away.
eng::Animator* itemPanelMotion(eng::GameObject* panel) {
    auto* a = panel->addComponent<eng::Animator>();
    eng::AnimationClip closed(0.1, false), appear(0.25, false), disappear(0.2, false);
    for (const char* part : {"veil", "card"}) {
        closed.track(part).active(0, false);
        appear.track(part).active(0, true);
    }
    appear.track().scale(0, {0.6f, 0.6f}).scale(0.15, {1.05f, 1.05f}).scale(0.25, {1, 1});
    disappear.track().scale(0, {1, 1}).scale(0.2, {0.6f, 0.6f});
    a->addTrigger("item_appear");
    a->addTrigger("item_disappear");
    a->addState("closed", closed);  // until the first "item_appear"
    a->addState("appear", appear);
    a->addState("disappear", disappear);
    a->addTransition({.to = "appear", .when = {{"item_appear"}}});
    a->addTransition({.to = "disappear", .when = {{"item_disappear"}}});
    a->addTransition({.from = "disappear", .to = "closed", .hasExitTime = true});
    return a;
}

// A count of the player's: a small picture and the number beside it.
eng::TextLabel* countBadge(Screen& s, eng::GameObject* row, const char* name, float x,
                           const char* art) {
    eng::GameObject* box = widget(s.scene, name, row, {x, 0}, {280, 120});
    box->addComponent<game::MirrorInArabic>();
    image(s.scene, "icon", box, {-70, 0}, {100, 100}, art);
    return label(s.scene, "count", box, {50, 0}, {130, 110}, "0", 72, eng::TextAlignment::Left,
                 kInk);
}

// A price: a coin and the number beside it, the coin first in the reading direction.
eng::TextLabel* priceTag(eng::Scene& scene, eng::GameObject* parent, eng::Vec2 at, float size,
                         int price) {
    eng::GameObject* tag = widget(scene, "priceTag", parent, at, {size * 4, size});
    tag->addComponent<game::MirrorInArabic>();
    image(scene, "coin", tag, {-size * 0.45f, 0}, {size * 0.8f, size * 0.8f}, "coin");
    return label(scene, "price", tag, {size * 0.55f, 0}, {size * 1.2f, size}, std::to_string(price),
                 size * 0.7f, eng::TextAlignment::Left, kInk);
}

}  // namespace

void buildShopScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::NONE);
    title(s, "shop.title", "Shop", 760);
    eng::GameObject* managers = nullptr;
    for (const auto& root : scene.roots())
        if (root->name() == "Managers") managers = root.get();
    auto* shop = scene.create("ShopManager")->addComponent<game::ShopManager>();
    if (managers)
        if (auto* gm = managers->getComponentInChildren<game::GameManager>())
            shop->audioController = gm->_audio;

    // what the player has: coins, then the three items
    eng::GameObject* wallet = image(scene, "wallet", s.canvas, {-160, 590}, {520, 150}, "panel");
    wallet->addComponent<game::MirrorInArabic>();
    image(scene, "coin", wallet, {-120, 0}, {110, 110}, "coin");
    shop->coinText = label(scene, "coinText", wallet, {60, 0}, {220, 120}, "0", 84,
                           eng::TextAlignment::Left, kInk);
    // the counts and the shelf below them run from the right in Arabic
    eng::GameObject* counts = widget(scene, "counts", s.canvas, {0, 430}, {1080, 120});
    counts->addComponent<game::MirrorInArabic>();
    shop->yumblerFruitText = countBadge(s, counts, "yumblerFruits", -330, "item1");
    shop->cruncherFruitText = countBadge(s, counts, "cruncherFruits", 0, "doredero");
    shop->amuletGoldenText = countBadge(s, counts, "luckyAmulets", 330, "lucky_amulet");

    // the shelf: a slot a kind of item, each opening the item panel
    localized(label(scene, "hint", s.canvas, {0, 270}, {960, 100}, "Tap an item to see it", 52,
                    eng::TextAlignment::Center, kInk),
              "shop.hint");
    auto* inventory = scene.create("InventoryManager")->addComponent<game::InventoryManager>();
    const game::Item* items[] = {&yumblerFruitItem(), &cruncherFruitItem(), &luckyAmuletItem()};
    std::vector<eng::Button*> slotButtons;
    eng::GameObject* shelf = widget(scene, "shelf", s.canvas, {0, 40}, {1080, 400});
    shelf->addComponent<game::MirrorInArabic>();
    for (int i = 0; i < 3; ++i) {
        const float x = -330.f + 330.f * float(i);
        image(scene, "frame" + std::to_string(i), shelf, {x, 0}, {300, 300}, "panel");
        eng::Button* b =
            content::button(scene, "slot" + std::to_string(i), shelf, {x, 0}, {220, 220}, "");
        auto* slot = b->gameObject().addComponent<game::Slot>();
        slot->item = items[i];
        inventory->slots.push_back(slot);
        slotButtons.push_back(b);
        priceTag(scene, &b->gameObject(), {0, -165}, 80, items[i]->price);
    }
    eng::Button* back = button(s, "backBtn", s.canvas, {0, -760}, "Back", {400, 130});
    localized(back, "common.back");
    back->onClick.add(eng::bind(*s.controller, &game::SceneController::ShopToHomeScreen));

    // the item panel: picture, name, description, price and the two answers
    eng::GameObject* panel = widget(scene, "itemPanel", s.canvas, {0, 0}, {1080, 1920});
    fullScreen(scene, "veil", panel)
        ->addComponent<eng::Image>()
        ->setColor({0.05f, 0.02f, 0.1f, 0.55f});
    eng::GameObject* card = image(scene, "card", panel, {0, 0}, {900, 1200}, "panel");
    shop->icon =
        image(scene, "icon", card, {0, 390}, {260, 260}, "item1")->getComponent<eng::Image>();
    shop->itemName = label(scene, "itemName", card, {0, 200}, {800, 110}, "", 76,
                           eng::TextAlignment::Center, kInk);
    shop->description = label(scene, "description", card, {0, 0}, {760, 300}, "", 50,
                              eng::TextAlignment::Left, kInk);
    eng::GameObject* cost = widget(scene, "cost", card, {0, -205}, {400, 110});
    cost->addComponent<game::MirrorInArabic>();
    shop->priceIcon =
        image(scene, "priceIcon", cost, {-70, 0}, {90, 90}, "coin")->getComponent<eng::Image>();
    shop->price =
        label(scene, "price", cost, {60, 0}, {160, 110}, "0", 76, eng::TextAlignment::Left, kInk);
    // what the player has of it already, which a purchase counts up
    eng::GameObject* have = widget(scene, "owned", card, {0, -305}, {800, 80});
    have->addComponent<game::MirrorInArabic>();
    localized(label(scene, "caption", have, {-190, 0}, {380, 80}, "You have:", 48,
                    eng::TextAlignment::Right, kInk),
              "shop.owned", false);  // laid out with its row
    shop->owned =
        label(scene, "count", have, {80, 0}, {120, 80}, "0", 56, eng::TextAlignment::Left, kInk);
    // the answers, Buy first in the reading direction
    eng::GameObject* answers = widget(scene, "answers", card, {0, -460}, {900, 140});
    answers->addComponent<game::MirrorInArabic>();
    eng::Button* buy = button(s, "buyBtn", answers, {-200, 0}, "Buy", {360, 140});
    localized(buy, "shop.buy");
    buy->onClick.add(eng::bind(shop->gameObject(), &game::ShopManager::OnBuyItem));
    eng::Button* close = button(s, "closeBtn", answers, {200, 0}, "Close", {360, 140});
    localized(close, "shop.close");
    close->onClick.add(eng::bind(shop->gameObject(), &game::ShopManager::HideItemPanel));
    // the selection goes back to the slot the panel showed
    close->onClick.add([shop = eng::Ref(shop), events = eng::Ref(s.events)] {
        if (shop && shop->slot && events) events->setSelected(shop->slot->button.get());
    });
    shop->buyButton = buy;
    // the question a purchase asks first, over the price and the answers, Yes first in the
    // reading direction
    eng::GameObject* ask = image(scene, "confirmBox", card, {0, -380}, {880, 360}, "panel");
    shop->question = label(scene, "question", ask, {0, 80}, {800, 150}, "", 50,
                           eng::TextAlignment::Center, kInk);
    eng::GameObject* yesNo = widget(scene, "yesNo", ask, {0, -80}, {880, 140});
    yesNo->addComponent<game::MirrorInArabic>();
    eng::Button* yes = button(s, "yesBtn", yesNo, {-200, 0}, "Yes, buy it", {380, 130});
    localized(yes, "shop.yes");
    yes->onClick.add(eng::bind(shop->gameObject(), &game::ShopManager::ConfirmPurchase));
    eng::Button* no = button(s, "noBtn", yesNo, {200, 0}, "No", {380, 130});
    localized(no, "shop.no");
    no->onClick.add(eng::bind(shop->gameObject(), &game::ShopManager::CancelPurchase));
    ask->setActive(false);
    shop->confirmBox = ask;
    shop->Panel = itemPanelMotion(panel);

    // the two refusals and the thanks for a purchase, over the picture, clear of the name,
    // the description and the answers
    eng::GameObject* boxes = widget(scene, "messagebox", s.canvas, {0, 430}, {940, 240});
    for (auto [name, key, text, art] :
         {std::tuple{"moneyBox", "shop.notEnoughCoins",
                     "Not enough coins yet: play a few more games!", "banner"},
          std::tuple{"itemBox", "shop.itemFull", "You have as many of these as you can carry.",
                     "banner"},
          std::tuple{"boughtBox", "shop.bought", "Bought! It is yours.", "banner_green"}}) {
        eng::GameObject* box = image(scene, name, boxes, {0, 0}, {940, 240}, art);
        auto* l = localized(label(scene, "text", box, {0, 0}, {720, 200}, text, 46,
                                  eng::TextAlignment::Center, {1, 1, 1, 1}),
                            key,
                            false);  // the shop sets its spacing
        if (std::string(name) == "moneyBox") shop->moneyText = l;
        if (std::string(name) == "itemBox") shop->itemText = l;
        box->setActive(false);
    }
    shop->messageboxAnimator = popOver(boxes,
                                       {{"money_trigger", "moneyBox"},
                                        {"item_trigger", "itemBox"},
                                        {"bought_trigger", "boughtBox"}},
                                       2.0);

    for (eng::Button* b : slotButtons)
        b->onClick.add([shop = eng::Ref(shop),
                        slot = eng::Ref(b->gameObject().getComponent<game::Slot>()),
                        events = eng::Ref(s.events), buy = eng::Ref(buy)] {
            if (!shop || !slot) return;
            shop->ShowItemPanel(*slot);
            if (events && buy) events->setSelected(buy.get());
        });
    // Escape closes the panel, or leaves the shop
    s.events->onCancel.add(
        [shop = eng::Ref(shop),
         controller = eng::Ref(s.controller->getComponent<game::SceneController>())] {
            if (shop && shop->Panel && shop->Panel->currentState() == "appear")
                shop->HideItemPanel();
            else if (controller)
                controller->ShopToHomeScreen();
        });
    select(slotButtons.front(), s);
}

}  // namespace content
