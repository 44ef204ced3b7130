// The shop: stock, the item panel in both languages, purchases, caps and refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/storage/disk_storage.h"
#include "tests/support/fake_system_info.h"
#include "engine/platform/storage/file_io.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/audio/audio_controller.h"
#include "game/core/game_manager.h"
#include "game/core/player_data.h"
#include "game/core/save_system.h"
#include "game/shop/inventory_manager.h"
#include "game/shop/item.h"
#include "game/shop/shop_manager.h"
#include "game/shop/slot.h"
#include "tests/support/temp_folder.h"
#include "tests/support/game_instances.h"

namespace game {
namespace {

// Buys from a small shop scene and checks coins, stock, labels, animator triggers and the save
// file. SetUp clears static state and the old save, open() registers and loads the scene, choose()
// fills the panel from a slot, and buy() then acts on that slot, so the calls go in that order.
// Coins and counts live in the GameManager, which tests set directly, while saved() reads the file
// on disk, so a change made in memory alone is caught. Tests with a table of cases or languages
// call SetUp and open() again for each round and unregister scene 0 at its end.
constexpr double kFrame = 1.0 / 30.0;

// Position matters: open() gives slot i the item i, and the tests name slots by number with prices
// of 2 for slot 0, 3 for slot 1 and 1 for slot 2. Slots keep pointers into this array, so it has
// to outlive the scene.
const Item kItems[] = {
    {ItemType::YUMBLER_FRUIT, "Yumbler fruit", "ثمرة يمبلر", "Heals", "تشفي", "item1", 2, 1,
     "Buy a Yumbler fruit?", "هل تشتري ثمرة يمبلر؟"},
    {ItemType::CRUNCHER_FRUIT, "Doredero fruit", "ثمرة دوريديرو", "Crunches", "تقرمش", "doredero",
     3, 1, "Buy a Doredero fruit?", "هل تشتري ثمرة دوريديرو؟"},
    {ItemType::LUKCY_AMULET, "Lucky amulet", "تميمة الحظ", "Luck", "حظ", "lucky_amulet", 1, 1,
     "Buy a Lucky amulet?", "هل تشتري تميمة الحظ؟"},
};

// The shop screen as content builds it: three slots, the panel and the message boxes.
struct ShopTest : ::testing::Test {
    // Storage is built from this folder's path, so the folder has to be declared first. The engine
    // comes after storage and system because it is given pointers to both, and members are
    // destroyed in reverse order.
    eng::testing::TempFolder folder;
    eng::DiskStorage storage{folder.root(), ""};
    eng::FakeSystemInfo system;
    eng::Engine engine{9};
    // Null until open() runs the scene builder; a later open() points these at the new scene's
    // objects.
    GameManager* gm = nullptr;
    ShopManager* shop = nullptr;
    InventoryManager* inventory = nullptr;
    Slot* slots[3] = {};
    eng::LogCapture log;

    void SetUp() override {
        game::testing::forgetInstances();
        // SaveSystem keeps these in statics that outlive the fixture, so what one test left there
        // would reach the next.
        SaveSystem::folder.clear();
        SaveSystem::dataLoaded = false;
        std::filesystem::remove(folder.path("DataFile.data"));  // each opening is a first run
        engine.platform().storage = &storage;
        engine.platform().system = &system;
    }

    void open(const char* language = "en") {
        // Set before the scene loads, because the description is expected to be aligned for the
        // language before an item is chosen.
        system.languageCode = language;
        engine.registry().add(0, "shop", [this](eng::Scene& s) {
            gm = s.create("GameManager")->addComponent<GameManager>();
            auto* sounds = s.create("AudioController")->addComponent<AudioController>();
            shop = s.create("ShopManager")->addComponent<ShopManager>();
            shop->audioController = sounds;
            inventory = s.create("InventoryManager")->addComponent<InventoryManager>();
            for (int i = 0; i < 3; ++i) {
                // The slot's image, button and index are not set here: the tests expect Slot to
                // have the first two from its own object and to be numbered by its place in
                // inventory->slots.
                eng::GameObject* o = s.create("slot");
                o->addComponent<eng::Image>();
                o->addComponent<eng::Button>();
                slots[i] = o->addComponent<Slot>();
                slots[i]->item = &kItems[i];
                inventory->slots.push_back(slots[i]);
            }
            auto text = [&s](const char* name) {
                return s.create(name)->addComponent<eng::TextLabel>();
            };
            shop->coinText = text("coins");
            shop->yumblerFruitText = text("yumbler");
            shop->cruncherFruitText = text("cruncher");
            shop->amuletGoldenText = text("amulets");
            eng::GameObject* panel = s.create("panel");
            shop->Panel = panel->addComponent<eng::Animator>();
            // The tests read triggers back with getBool straight after the action, with no frame
            // run in between.
            shop->Panel->addTrigger("item_appear");
            shop->Panel->addTrigger("item_disappear");
            shop->icon = s.create("icon", panel)->addComponent<eng::Image>();
            shop->priceIcon = s.create("priceIcon", panel)->addComponent<eng::Image>();
            shop->price = text("price");
            shop->itemName = text("name");
            shop->description = text("description");
            shop->owned = text("owned");
            shop->messageboxAnimator = s.create("boxes")->addComponent<eng::Animator>();
            shop->messageboxAnimator->addTrigger("money_trigger");
            shop->messageboxAnimator->addTrigger("item_trigger");
            shop->messageboxAnimator->addTrigger("bought_trigger");
            shop->moneyText = text("money");
            shop->itemText = text("item");
            shop->confirmBox = s.create("confirmBox", panel);
            shop->question = text("question");
            // Hidden from the start because buy() takes an active box to mean that a question is
            // waiting.
            shop->confirmBox->setActive(false);
            eng::GameObject* buy = s.create("buyBtn", panel);
            buy->addComponent<eng::Image>();
            shop->buyButton = buy->addComponent<eng::Button>();
        });
        engine.loadSceneNow(0);
        engine.frame(kFrame);
    }
    std::string shown(const eng::Ref<eng::TextLabel>& l) const { return l->text(); }
    void choose(int slot) { shop->ShowItemPanel(*slots[slot]); }
    // Buy, and Yes when the purchase asks.
    void buy() {
        shop->OnBuyItem();
        // A refusal leaves the box hidden, so nothing is confirmed when coins are short or the cap
        // is reached.
        if (shop->confirmBox->activeSelf()) shop->ConfirmPurchase();
    }
    // The save file as it is on disk.
    PlayerData saved() const {
        const auto text = eng::readFile(folder.path("DataFile.data"));
        // EXPECT and a throw stand in for ASSERT, which needs a function returning void; the
        // exception ends the test as a failure.
        EXPECT_TRUE(text) << "nothing saved";
        auto record = PlayerData::fromJson(text.value_or(""));
        if (!record) throw std::runtime_error("no save record");
        return *record;
    }
};

TEST_F(ShopTest, SlotsAreNumberedByTheirPlaceAndShowTheirItems) {
    open();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slots[i]->index, i);
        EXPECT_EQ(slots[i]->image->sprite, kItems[i].icon);
        EXPECT_TRUE(slots[i]->button->interactable);
    }
    slots[1]->RemoveItem();
    EXPECT_EQ(slots[1]->item, nullptr);
    EXPECT_FALSE(slots[1]->image->enabled());
    EXPECT_FALSE(slots[1]->button->interactable);
    EXPECT_FALSE(shop->Panel->gameObject().activeSelf());  // the panel starts hidden
}

TEST_F(ShopTest, ThePanelShowsTheChosenItemInTheCurrentLanguage) {
    struct Case {
        const char* language;
        const char* name;
        eng::TextAlignment alignment;
        float spacing;
    };
    for (const Case& c : {Case{"en", "Doredero fruit", eng::TextAlignment::Left, 8},
                          Case{"ar", "ثمرة دوريديرو", eng::TextAlignment::Right, 0}}) {
        SCOPED_TRACE(c.language);
        // Clears the statics and the save again, so that the second language does not start from
        // what the first left.
        SetUp();
        open(c.language);
        EXPECT_EQ(shop->description->alignment(), c.alignment);  // from the start
        choose(1);
        EXPECT_TRUE(shop->Panel->gameObject().activeSelf());
        EXPECT_EQ(shown(shop->itemName), c.name);
        EXPECT_EQ(shown(shop->price), "3");
        EXPECT_EQ(shop->icon->sprite, "doredero");
        EXPECT_EQ(shop->description->wordSpacing(), c.spacing);
        EXPECT_EQ(shop->itemName->wordSpacing(), c.spacing);
        // Frees index 0 for the next open(), which registers its own builder there.
        engine.registry().remove(0);
    }
}

TEST_F(ShopTest, ExactlyThePriceBuysAPackAndLeavesNothing) {
    open();
    // Slot 0 costs 2, so this is the boundary: 2 - 2 = 0, and a check that asked for more coins
    // than the price would refuse.
    gm->rewardedCoins = 2;
    choose(0);
    // Cleared after choosing, so the exact list at the end holds just what the purchase logs: its
    // own line, then one per slot in order.
    log.clear();
    buy();
    EXPECT_EQ(gm->yumblerFruits, 1);
    EXPECT_EQ(gm->rewardedCoins, 0);
    EXPECT_EQ(shown(shop->coinText), "0");
    EXPECT_EQ(shown(shop->yumblerFruitText), "1");
    EXPECT_EQ(shown(shop->owned), "1");  // the panel counts the purchase
    EXPECT_TRUE(shop->messageboxAnimator->getBool("bought_trigger"));
    EXPECT_EQ(inventory->slotIndex, 0);
    EXPECT_EQ(saved().RewardedCoins(), 0);
    EXPECT_EQ(saved().YumblerFruits(), 1);
    std::vector<std::string> lines;
    for (const auto& l : log.lines()) lines.push_back(l.message);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Item has been bought : 1", "0, i:0", "1, i:1", "2, i:2"}));
}

TEST_F(ShopTest, EachItemStopsAtItsCapAndTheRefusalCostsNothingButStillSaves) {
    struct Case {
        int slot;
        int GameManager::*count;
        int cap;
    };
    for (const Case& c :
         {Case{0, &GameManager::yumblerFruits, 5}, Case{1, &GameManager::cruncherFruits, 1},
          Case{2, &GameManager::itemAmulet, 3}}) {
        SCOPED_TRACE(c.cap);
        SetUp();
        open();
        // Enough for each row, so money is never the reason for the refusal: the dearest, five
        // fruits at 2, costs 10.
        gm->rewardedCoins = 100;
        choose(c.slot);
        for (int i = 0; i < c.cap; ++i) buy();
        EXPECT_EQ(gm->*c.count, c.cap);
        const int coins = gm->rewardedCoins;
        // The rows leave 100 - 5 * 2 = 90, 100 - 1 * 3 = 97 and 100 - 3 * 1 = 97.
        EXPECT_EQ(coins, 100 - c.cap * kItems[c.slot].price);
        EXPECT_FALSE(shop->buyButton->interactable);  // greyed at the cap
        EXPECT_LT(shop->buyButton->gameObject().getComponent<eng::Image>()->color().r, 1);
        // Called past the disabled button, so the method itself has to refuse at the cap.
        shop->OnBuyItem();
        EXPECT_FALSE(shop->confirmBox->activeSelf());
        EXPECT_EQ(gm->*c.count, c.cap);
        EXPECT_EQ(gm->rewardedCoins, coins);
        EXPECT_EQ(shop->messageboxAnimator->getBool("item_trigger"), true);
        EXPECT_EQ(saved().RewardedCoins(), coins);
        engine.registry().remove(0);
    }
}

TEST_F(ShopTest, TooFewCoinsRefuseWithTheMoneyMessageAndTheAttemptIsSaved) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        SetUp();
        open(language);
        gm->rewardedCoins = 2;
        gm->SaveData();
        choose(1);  // costs 3
        // With the file gone, the read at the end succeeds only if the refusal itself wrote a new
        // one.
        std::filesystem::remove(folder.path("DataFile.data"));
        shop->OnBuyItem();
        EXPECT_EQ(gm->cruncherFruits, 0);
        EXPECT_EQ(gm->rewardedCoins, 2);
        EXPECT_EQ(shop->messageboxAnimator->getBool("money_trigger"), true);
        const bool arabic = std::string(language) == "ar";
        EXPECT_EQ(shop->moneyText->fontSize(), arabic ? 54 : 46);
        EXPECT_EQ(shop->moneyText->wordSpacing(), arabic ? 0 : 8);
        EXPECT_EQ(saved().RewardedCoins(), 2);  // written again
        engine.registry().remove(0);
    }
}

// A purchase asks first, in the player's language: No keeps the coins, Yes buys; too few coins
// refuse at once without asking.
TEST_F(ShopTest, APurchaseAsksFirst) {
    for (const auto& [language, asked] : {std::pair{"en", "Buy a Lucky amulet?"},
                                          std::pair{"ar", "هل تشتري تميمة الحظ؟"}}) {
        SCOPED_TRACE(language);
        SetUp();
        open(language);
        gm->rewardedCoins = 5;
        choose(2);
        EXPECT_TRUE(shop->buyButton->interactable);
        shop->OnBuyItem();
        EXPECT_TRUE(shop->confirmBox->activeSelf());
        EXPECT_EQ(shown(shop->question), asked);
        EXPECT_EQ(gm->rewardedCoins, 5);
        // Cancelling has to leave the slot chosen, since the next OnBuyItem asks again without
        // another choose().
        shop->CancelPurchase();
        EXPECT_FALSE(shop->confirmBox->activeSelf());
        EXPECT_EQ(gm->itemAmulet, 0);
        EXPECT_EQ(gm->rewardedCoins, 5);
        shop->OnBuyItem();
        shop->ConfirmPurchase();
        EXPECT_FALSE(shop->confirmBox->activeSelf());
        EXPECT_EQ(gm->itemAmulet, 1);
        EXPECT_EQ(gm->rewardedCoins, 4);
        EXPECT_EQ(saved().ItemAmulet(), 1);
        // One amulet is owned of a cap of three, so the refusal that follows comes from the coins,
        // 0 against a price of 1.
        gm->rewardedCoins = 0;
        shop->OnBuyItem();
        EXPECT_FALSE(shop->confirmBox->activeSelf());
        EXPECT_TRUE(shop->messageboxAnimator->getBool("money_trigger"));
        engine.registry().remove(0);
    }
}

TEST_F(ShopTest, ClosingThePanelShowsTheStockAndSaves) {
    open();
    choose(2);
    // Set behind the shop's back: the label can show 2 only if closing reads the count again from
    // the GameManager.
    gm->itemAmulet = 2;
    // No purchase happens here, so a file found afterwards was written by HideItemPanel.
    std::filesystem::remove(folder.path("DataFile.data"));
    shop->HideItemPanel();
    EXPECT_EQ(shown(shop->amuletGoldenText), "2");
    EXPECT_EQ(shop->Panel->getBool("item_disappear"), true);
    EXPECT_EQ(saved().ItemAmulet(), 2);
}

}  // namespace
}  // namespace game
