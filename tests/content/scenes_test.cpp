// Every authored screen builds, wires its references and binds handlers that exist.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "content/audio/sound_recipes.h"
#include "content/input/axes.h"
#include "content/scenes/scenes.h"
#include "engine/anim/animation_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/draw/draw_system.h"
#include "engine/input/input.h"
#include "engine/platform/storage/disk_storage.h"
#include "tests/support/fake_system_info.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/level_controller.h"
#include "game/localization/localization_manager.h"
#include "game/online/main_menu.h"
#include "game/screens/screen_table.h"
#include "game/screens/transition_controller.h"
#include "game/shop/inventory_manager.h"
#include "game/shop/item.h"
#include "game/shop/shop_manager.h"
#include "game/shop/slot.h"
#include "tests/content/content_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/game_instances.h"

namespace {

using content::testing::kFrame;
using content::testing::Program;

// The check is not fatal, so one run names every unwired reference it is given. It does not
// protect code that goes on to use the reference.
template <class T>
void expectSet(const eng::Ref<T>& r, const char* what) {
    EXPECT_TRUE(r) << what << " is not wired";
}

TEST(Content, EveryScreenOfTheTableIsRegisteredUnderItsIndexAndName) {
    eng::SceneRegistry registry;
    content::registerScenes(registry);
    // Equal sizes, together with unique indices and a registry entry found for each table row,
    // make the match one to one: a registered screen missing from the table would upset the count.
    EXPECT_EQ(registry.entries().size(), std::size(game::screens::kAll));
    std::set<int> indices;
    std::set<std::string> names;
    for (const game::ScreenEntry& screen : game::screens::kAll) {
        SCOPED_TRACE(screen.name);
        // insert reports false in second when the value was already there, which is how a repeated
        // index or name is noticed.
        EXPECT_TRUE(indices.insert(screen.index).second) << "a second screen at this index";
        EXPECT_TRUE(names.insert(screen.name).second) << "a second screen of this name";
        const eng::SceneRegistry::Entry* entry = registry.byIndex(screen.index);
        // Fatal, since the entry is dereferenced on the next line.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, screen.name);
    }
}

TEST(Content, EveryScreenBuildsAndRunsWithoutAComplaint) {
    // This Program only supplies the list of screens. Each screen is then loaded in a Program of
    // its own, so that it cannot lean on objects an earlier screen left behind.
    Program reg;
    for (const auto& entry : reg.engine.registry().entries()) {
        SCOPED_TRACE(entry.name);
        Program p;
        // Capturing starts before the load, so complaints made while the screen is built count as
        // well as those from the frames and the drawing.
        eng::LogCapture log;
        p.engine.loadSceneNow(entry.buildIndex);
        // Running on for 60 frames reaches work that a screen does only after its first frame.
        for (int i = 0; i < 60; ++i) p.engine.frame(kFrame);
        p.draw.draw();
        // Info lines are allowed; a line of any other level fails and its text is printed with the
        // name of the screen.
        for (const auto& line : log.lines())
            EXPECT_EQ(line.level, eng::LogLevel::Info) << line.message;
    }
}

TEST(Content, TheManagersRootWiresEveryWidgetOfTheCentralState) {
    Program p;
    // Only the screen at index 0 is loaded, so the managers have to come up with it and need no
    // other screen.
    p.engine.loadSceneNow(0);
    p.engine.frame(kFrame);
    const game::GameManager* gm = game::GameManager::instance.get();
    ASSERT_NE(gm, nullptr);
    expectSet(gm->mainCoinsContainer, "mainCoinsContainer");
    expectSet(gm->mainCoinsText, "mainCoinsText");
    expectSet(gm->mainCoinsTextStroke, "mainCoinsTextStroke");
    expectSet(gm->savingContainer, "savingContainer");
    expectSet(gm->_audio, "_audio");
    expectSet(gm->blockPanel, "blockPanel");
    expectSet(gm->loadingPanel, "loadingPanel");
    expectSet(gm->parentalGateControl, "parentalGateControl");
    // Fatal, because the next line reads through the instance.
    ASSERT_TRUE(game::SoundManager::instance);
    EXPECT_FALSE(game::SoundManager::instance->sources.empty());
    // A panel that began active would be showing before anything asked for it.
    EXPECT_FALSE(gm->blockPanel->activeSelf());
}

TEST(Content, GameScreensWireTheirControllersAndTheirButtonsReachTheirHandlers) {
    for (const char* screen : {"Zureza Zozezi", "Dodoz Udozi"}) {
        SCOPED_TRACE(screen);
        Program p;
        // The screens are looked up by name here, so the test holds even if their build indices
        // change.
        p.engine.loadSceneNow(p.engine.registry().byName(screen)->buildIndex);
        p.engine.frame(kFrame);
        const game::LevelController* level = game::LevelController::instance.get();
        ASSERT_NE(level, nullptr);
        expectSet(level->drops, "drops");
        expectSet(level->arStartText, "arStartText");
        expectSet(level->enStartText, "enStartText");
        expectSet(level->score, "score");
        expectSet(level->retryBtn, "retryBtn");
        expectSet(level->quitBtn, "quitBtn");
        // This has to be fatal: the two lines after it read members through the instance.
        ASSERT_TRUE(game::TransitionController::instance);
        expectSet(game::TransitionController::instance->canvasSliderOut, "canvasSliderOut");
        expectSet(game::TransitionController::instance->canvasSliderIn, "canvasSliderIn");

        // Capturing starts only after the first frame, so the warnings counted below come from the
        // two clicks and not from loading.
        eng::LogCapture log;
        // Both prompts are switched on by hand, so the one for the language not in use is clicked
        // too. The running game is checked after both clicks, which means the second must not undo
        // the first.
        for (const auto& prompt : {level->arStartText, level->enStartText}) {
            prompt->setActive(true);
            prompt->getComponent<eng::Button>()->click();
        }
        EXPECT_EQ(log.count(eng::LogLevel::Warning), 0);
        EXPECT_TRUE(level->gameRunning());
    }
}

TEST(Content, TheShopWiresItsPanelAndSlotsAndEveryItemHasItsTexts) {
    Program p;
    p.engine.loadSceneNow(11);
    p.engine.frame(kFrame);
    const game::ShopManager* shop = game::ShopManager::instance.get();
    ASSERT_NE(shop, nullptr);
    // The labels are visited by address, so the loop reads the shop's own references. They share
    // one message, so a failure here does not tell which label it was.
    for (const auto* label : {&shop->coinText, &shop->yumblerFruitText, &shop->cruncherFruitText,
                              &shop->amuletGoldenText, &shop->price, &shop->itemName,
                              &shop->description, &shop->moneyText, &shop->itemText})
        expectSet(*label, "a label of the shop");
    expectSet(shop->Panel, "Panel");
    expectSet(shop->icon, "icon");
    expectSet(shop->priceIcon, "priceIcon");
    expectSet(shop->messageboxAnimator, "messageboxAnimator");
    expectSet(shop->audioController, "audioController");
    expectSet(shop->inventoryManager, "inventoryManager");
    // Fatal, as the loop and the count of kinds after it rest on there being exactly three slots.
    ASSERT_EQ(shop->inventoryManager->slots.size(), 3u);
    std::set<game::ItemType> kinds;
    for (const auto& slot : shop->inventoryManager->slots) {
        // Both the slot and its item are checked before the item is dereferenced; the && stops at
        // an empty slot.
        ASSERT_TRUE(slot && slot->item);
        const game::Item& item = *slot->item;
        kinds.insert(item.type);
        EXPECT_GT(item.price, 0);
        EXPECT_EQ(item.qtn, 1);
        for (const std::string* text :
             {&item.enName, &item.arName, &item.enDescription, &item.arDescription})
            EXPECT_FALSE(text->empty());
    }
    // Three slots with three different types means that no type is offered twice.
    EXPECT_EQ(kinds.size(), 3u);
}

TEST(Content, TheDamageGaugeFillsFromTheSideTheLanguageReadsFrom) {
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        Program p;
        // The file must be there before the scene loads, because the saved language is read from
        // it. The unnamed stream is destroyed at the end of this statement, which flushes and
        // closes the file. For the second pass it holds {"language": 2}.
        std::ofstream(p.folder.path("DataFile.data")) << R"({"language": )" << language << "}";
        p.engine.loadSceneNow(4);
        p.engine.frame(kFrame);
        eng::GameObject* gauge = p.engine.find("damage");
        ASSERT_NE(gauge, nullptr);
        gauge->getComponent<eng::Slider>()->setValue(3);
        // The new value is given a frame to reach the layout of the fill before it is read.
        p.engine.frame(kFrame);
        const eng::RectLayout& fill = gauge->findChild("fill")->layout();
        // A value of 3 covers three tenths of the gauge. Language 2 fills from the right, so the
        // fill spans 0.7 to 1; language 1 fills from the left and spans 0 to 0.3.
        if (language == 2) {
            EXPECT_FLOAT_EQ(fill.anchorMin.x, 0.7f);
            EXPECT_FLOAT_EQ(fill.anchorMax.x, 1);
        } else {
            EXPECT_FLOAT_EQ(fill.anchorMin.x, 0);
            EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.3f);
        }
    }
}

TEST(Content, TheAppleSignInScreenWiresBothPanels) {
    Program p;
    p.engine.loadSceneNow(12);
    p.engine.frame(kFrame);
    // The menu is found by the name of its object, so renaming that object in the scene breaks
    // this test.
    const eng::GameObject* o = p.engine.find("MainMenu");
    ASSERT_NE(o, nullptr);
    const auto* menu = o->getComponent<game::MainMenu>();
    expectSet(menu->displayText, "displayText");
    // The references of both panels are checked whether or not the panel is showing, so a gap in
    // the one seen later is found here.
    expectSet(menu->LoginMenu.parent, "LoginMenu");
    expectSet(menu->LoginMenu.signInButton, "signInButton");
    expectSet(menu->LoginMenu.loadingText, "loadingText");
    expectSet(menu->LoginMenu.loadingIcon, "loadingIcon");
    expectSet(menu->GameMenu.parent, "GameMenu");
    expectSet(menu->GameMenu.appleUserIdText, "appleUserIdText");
}

}  // namespace
