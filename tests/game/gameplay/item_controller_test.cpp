// The item buttons: counts, healing, the Doredero form and the lucky effect.
#include "game/gameplay/item_controller.h"
#include "tests/game/core/end_fixture.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/gameplay/player_controller.h"

namespace game::testing {
namespace {

constexpr int kSecond = 30;  // frames

// A Zureza Zozezi screen with the character, the lucky effect's visuals and the three item
// buttons, each with its animator, count labels and picture.
struct ItemTest : EndTest {
    PlayerController* player = nullptr;
    // Indexed by the numeric value of ItemType, so the three item types must map to 0, 1 and 2.
    ItemController* buttons[3] = {};

    void SetUp() override {
        EndTest::SetUp();
        // Drops the player left by an earlier test before a new one is created. prepareGame must
        // come before addPlayer and addLuckyVisuals, which write to level->drops, and the closing
        // frame lets the new components start.
        PlayerController::instance = {};
        prepareGame(LevelMode::VivureVorira);
        addPlayer();
        addLuckyVisuals();
        for (ItemType type :
             {ItemType::YUMBLER_FRUIT, ItemType::CRUNCHER_FRUIT, ItemType::LUKCY_AMULET})
            buttons[int(type)] = addButton(type);
        frames();
    }

    void addPlayer() {
        player = engine.create("player")->addComponent<PlayerController>();
        // Three different volumes, so a restore that mixes up the sounds is noticed.
        player->eatingSound.volume = 0.8f;
        player->damageSound.volume = 0.6f;
        player->cruncherCountdown = {"Countdown", clip("Countdown"), 1, 1};
        level->drops->DropSound.volume = 0.5f;
    }

    void addLuckyVisuals() {
        DropsController& drops = *level->drops;
        drops.amuFadeinSound = {"Fade In", clip("Fade In"), 1, 1};
        drops.amuFadeoutSound = {"Fade Out", clip("Fade Out"), 1, 1};
        for (auto* animator : {&drops.luckyAmuletBG, &drops.amuletLight}) {
            *animator = engine.create("luckyVisual")->addComponent<eng::Animator>();
            (*animator)->addBool("fade_in");
        }
    }

    // The anim member is not assigned here although feedback reads it: the controller has to find
    // the animator on its own object. Both triggers are declared because the tests look at each.
    ItemController* addButton(ItemType type) {
        eng::GameObject* o = engine.create("item");
        auto* anim = o->addComponent<eng::Animator>();
        anim->addTrigger("click");
        anim->addTrigger("disabled_click");
        auto* button = o->addComponent<ItemController>();
        button->item = type;
        button->itemCounter = engine.create("itemCounter", o)->addComponent<eng::TextLabel>();
        button->itemStroke = engine.create("itemStroke", o)->addComponent<eng::TextLabel>();
        button->itemImg = engine.create("itemImg", o)->addComponent<eng::Image>();
        button->audioControl = gm->_audio;
        return button;
    }

    ItemController& button(ItemType type) { return *buttons[int(type)]; }

    // The button's animator trigger since the last look: "click", "disabled_click" or "".
    static std::string feedback(ItemController& b) {
        // Triggers are joined, so both at once give clickdisabled_click and match neither expected
        // answer. They are reset after reading, so a tap is reported once.
        std::string seen;
        for (const char* trigger : {"click", "disabled_click"})
            if (b.anim->getBool(trigger)) seen += trigger;
        b.anim->resetTrigger("click");
        b.anim->resetTrigger("disabled_click");
        return seen;
    }
    // A tap, with the sounds of earlier taps played out first.
    std::string tap(ItemType type) {
        // This second of waiting is part of any timing measured around a tap.
        frames(kSecond);
        button(type).OnItemClick();
        return feedback(button(type));
    }
    std::optional<PlayerData> saved() const { return SaveSystem::LoadData(); }
};

TEST_F(ItemTest, TapsBeforeTheStartOrAfterFailureUseNothingButStillSave) {
    for (bool started : {false, true}) {
        SCOPED_TRACE(started ? "after failure" : "before the start");
        if (started) {
            startGame();
            gm->failed = true;
        }
        for (ItemType type :
             {ItemType::YUMBLER_FRUIT, ItemType::CRUNCHER_FRUIT, ItemType::LUKCY_AMULET}) {
            // Each button has stock and there is damage to heal, so only the game state can hold
            // the tap back.
            gm->yumblerFruits = gm->cruncherFruits = gm->itemAmulet = 3;
            gm->hits = 4;
            EXPECT_EQ(tap(type), "");
            EXPECT_TRUE(silent());
            EXPECT_EQ(gm->yumblerFruits + gm->cruncherFruits + gm->itemAmulet, 9);
            EXPECT_EQ(gm->hits, 4);
            EXPECT_FALSE(player->isCruncher);
            EXPECT_FALSE(level->drops->lucky);
            EXPECT_EQ(saved()->YumblerFruits(), 3);
            // Overwrites the save with 0, so the 3 read back after the next tap must have been
            // saved by that tap.
            gm->yumblerFruits = 0;
            gm->SaveData();
        }
    }
}

TEST_F(ItemTest, AYumblerFruitHealsOnlyDamage) {
    // Healing needs both damage and a fruit. The bool counts as 1 or 0 in the sums below: 2 hits
    // and 3 fruits become 1 and 2, while the other rows stay as they are. With -1 hits the bar
    // still shows 0.
    const struct {
        int hits, fruits;
        bool heals;
    } cases[] = {{0, 3, false}, {2, 0, false}, {-1, 3, false}, {2, 3, true}};
    startGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hits << " hits, " << c.fruits << " fruits");
        gm->hits = c.hits;
        gm->yumblerFruits = c.fruits;
        level->damage->setValue(float(c.hits));
        EXPECT_EQ(tap(ItemType::YUMBLER_FRUIT), c.heals ? "click" : "disabled_click");
        EXPECT_TRUE(playing(c.heals ? "Item Clicked" : "Disabled Button"));
        EXPECT_EQ(gm->yumblerFruits, c.fruits - c.heals);
        EXPECT_EQ(gm->hits, c.hits - c.heals);
        EXPECT_FLOAT_EQ(level->damage->value(), float(std::max(0, gm->hits)));
        EXPECT_EQ(saved()->YumblerFruits(), gm->yumblerFruits);
    }
}

TEST_F(ItemTest, ADorederoPeriodBeepsInItsLastSecondsAndRestoresTheVolumes) {
    startGame();
    gm->cruncherFruits = 1;
    EXPECT_EQ(tap(ItemType::CRUNCHER_FRUIT), "click");
    EXPECT_EQ(gm->cruncherFruits, 0);
    EXPECT_TRUE(player->isCruncher);
    EXPECT_FLOAT_EQ(player->eatingSound.volume, 0.2f);
    std::vector<int> beeps;  // the frames in which a countdown beep starts
    bool was = false;
    // Frame 0 is the tap. The period lasts about 20 s: still on at 19.5 s, off by the end at 21 s.
    for (int frame = 1; frame <= 21 * kSecond; ++frame) {
        frames();
        const bool now = playing("Countdown");
        // A beep can sound for several frames, so only the change from silent to playing is
        // counted; two beeps need a silent frame between them.
        if (now && !was) beeps.push_back(frame);
        was = now;
        if (frame == 19 * kSecond + kSecond / 2) {
            EXPECT_TRUE(player->isCruncher);
        }
    }
    ASSERT_EQ(beeps.size(), 4u);
    // Beeps are due 16, 17, 18 and 19 s after the tap, at frames 480, 510, 540 and 570, give or
    // take 2.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(beeps[i], (16 + int(i)) * kSecond, 2);
    EXPECT_FALSE(player->isCruncher);
    EXPECT_FLOAT_EQ(player->eatingSound.volume, 0.8f);
    EXPECT_FLOAT_EQ(player->damageSound.volume, 0.6f);
    EXPECT_FLOAT_EQ(level->drops->DropSound.volume, 0.5f);
    // none left
    EXPECT_EQ(tap(ItemType::CRUNCHER_FRUIT), "disabled_click");
    EXPECT_TRUE(playing("Disabled Button"));
    EXPECT_FALSE(player->isCruncher);
}

TEST_F(ItemTest, ASecondDorederoFruitIsSpentDuringAPeriodAndTheVolumesComeBack) {
    startGame();
    gm->cruncherFruits = 2;
    tap(ItemType::CRUNCHER_FRUIT);
    // With the second that tap waits, the second fruit is used about 5 s into the period, while
    // eatingSound is lowered to 0.2. If that value were remembered as the normal one, the end
    // would restore 0.2 instead of 0.8.
    frames(4 * kSecond);
    EXPECT_EQ(tap(ItemType::CRUNCHER_FRUIT), "click");
    EXPECT_EQ(gm->cruncherFruits, 0);
    frames(26 * kSecond);
    EXPECT_FLOAT_EQ(player->eatingSound.volume, 0.8f);
    EXPECT_FLOAT_EQ(level->drops->DropSound.volume, 0.5f);
}

TEST_F(ItemTest, TheLuckyAmuletRunsFifteenSecondsThenCoolsDownForOne) {
    startGame();
    gm->itemAmulet = 2;
    DropsController& drops = *level->drops;
    ItemController& amulet = button(ItemType::LUKCY_AMULET);
    frames(kSecond);
    amulet.OnItemClick();  // at 1 s
    EXPECT_EQ(feedback(amulet), "click");
    EXPECT_EQ(gm->itemAmulet, 1);
    EXPECT_EQ(saved()->ItemAmulet(), 1);
    EXPECT_TRUE(drops.lucky);
    EXPECT_TRUE(drops.luckyAmuletBG->getBool("fade_in"));
    EXPECT_TRUE(drops.amuletLight->getBool("fade_in"));
    EXPECT_TRUE(playing("Fade In"));
    EXPECT_FLOAT_EQ(drops.amuFadeinSound.pitch, 2);
    // again during the effect: nothing spent
    EXPECT_EQ(tap(ItemType::LUKCY_AMULET), "disabled_click");  // at 2 s
    EXPECT_EQ(gm->itemAmulet, 1);
    // The click at 1 s ends the effect at 16 s. Two seconds have passed, so 14 s less 2 frames
    // stops just short of it and 3 more frames step past.
    frames(14 * kSecond - 2);  // just before 16 s
    EXPECT_TRUE(drops.lucky);
    frames(3);
    EXPECT_FALSE(drops.lucky);
    EXPECT_FALSE(drops.luckyAmuletBG->getBool("fade_in"));
    EXPECT_FALSE(drops.amuletLight->getBool("fade_in"));
    EXPECT_TRUE(playing("Fade Out"));
    // again during the cool-down: nothing spent
    frames(kSecond / 3);
    // Called directly, because the second that tap waits would outlast the cool-down. This click
    // comes about a third of a second in; the full second after it passes the end.
    amulet.OnItemClick();
    EXPECT_EQ(feedback(amulet), "disabled_click");
    EXPECT_EQ(gm->itemAmulet, 1);
    frames(kSecond);
    EXPECT_TRUE(amulet.clickable);
    EXPECT_EQ(tap(ItemType::LUKCY_AMULET), "click");
    EXPECT_EQ(gm->itemAmulet, 0);
}

TEST_F(ItemTest, TheButtonShowsItsCountAndGreysOutWithNone) {
    const struct {
        int count;
        const char* shown;
        float alpha;
    } cases[] = {{3, "3", 1}, {1, "1", 1}, {0, "0", 0.5f}, {-2, "0", 0.5f}};
    ItemController& b = button(ItemType::CRUNCHER_FRUIT);
    // Unequal channels show that red, green and blue are kept and only alpha drops to 0.5. A
    // negative count shows as 0 and greys out like none.
    b.color = {1, 0.5f, 0.25f, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        gm->cruncherFruits = c.count;
        frames();
        EXPECT_EQ(b.itemCounter->text(), c.shown);
        EXPECT_EQ(b.itemStroke->text(), c.shown);
        EXPECT_EQ(b.itemImg->color(), (eng::Color{1, 0.5f, 0.25f, c.alpha}));
        EXPECT_EQ(button(ItemType::YUMBLER_FRUIT).itemCounter->text(), "0");
    }
}

}  // namespace
}  // namespace game::testing
