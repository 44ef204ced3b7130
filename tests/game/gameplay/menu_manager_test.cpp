// The difficulty menu: the choice shown, the steps and the clicks.
#include <optional>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "game/gameplay/menu.h"
#include "game/gameplay/menu_manager.h"
#include "tests/game/audio/sound_pool.h"

namespace game::testing {
namespace {

using Levels = std::vector<DiffcultyLevel>;
const Levels kFour = {DiffcultyLevel::EASY, DiffcultyLevel::NORMAL, DiffcultyLevel::HARD,
                      DiffcultyLevel::VERYHARD};

// A difficulty screen with an English and an Arabic menu of four elements each, the menu's
// animator, and the manager on a child of its container. The click is short, so it is over by
// the next frame.
struct MenuScreen : SoundPool {
    const eng::Clip tick{"tick", std::vector<float>(100, 0.1f)};
    LevelController* level = nullptr;
    MenuManager* manager = nullptr;

    void SetUp() override {
        SoundPool::SetUp();
        MenuManager::instance = {};
        level = scene->create("LevelController")->addComponent<LevelController>();
        level->sceneType = SceneType::DIFFICULTY;
        level->difAnim = scene->create("difAnim")->addComponent<eng::Animator>();
        level->difAnim->addTrigger("trigger");
        setMenus(kFour);
        manager = makeManager("menuContainer");
        manager->buttonChanger = {"", &tick, 1.0f, 0.8f};
        frames(1);
    }

    MenuManager* makeManager(const char* container) {
        eng::GameObject* box = scene->create(container);
        return scene->create("menuManager", box)->addComponent<MenuManager>();
    }
    void setMenus(const Levels& levels) {
        level->enMenus = elements("en", levels);
        level->arMenus = elements("ar", levels);
    }
    std::vector<eng::Ref<Menu>> elements(const char* prefix, const Levels& levels) {
        std::vector<eng::Ref<Menu>> list;
        for (DiffcultyLevel l : levels) {
            eng::GameObject* o = scene->create(prefix + std::string(name(l)));
            o->setActive(false);
            o->addComponent<Menu>()->difficultyLevel = l;
            list.emplace_back(o->getComponent<Menu>());
        }
        return list;
    }
    // Which elements of the list are shown, as a string of 0 and 1.
    static std::string shown(const std::vector<eng::Ref<Menu>>& list) {
        std::string s;
        for (const auto& m : list) s += m->gameObject().activeSelf() ? '1' : '0';
        return s;
    }
    // Shows exactly the element `index` (none for -1); the screen's start-up showed the last
    // choice before.
    void select(const std::vector<eng::Ref<Menu>>& list, int index) {
        for (size_t i = 0; i < list.size(); ++i) list[i]->gameObject().setActive(int(i) == index);
    }
    // The pitch of the click that the last action played, if it played one; the frame after
    // lets it end.
    std::optional<float> click() {
        std::optional<float> pitch;
        if (source(0).isPlaying() && source(0).clip == &tick) pitch = source(0).pitch;
        frames(1);
        return pitch;
    }
    bool animated() {
        const bool set = level->difAnim->getBool("trigger");
        level->difAnim->resetTrigger("trigger");
        return set;
    }
};

struct StepCase {
    int language;
    int selected;  // -1: no element shown
    bool forward;
    const char* after;
    bool moved;
};

struct MenuSteps : MenuScreen, ::testing::WithParamInterface<StepCase> {};

// An arrow that cannot move still clicks, at the pitch the click had; only a real step sets
// the difficulty, raises or lowers the pitch and plays the menu's animation.
TEST_P(MenuSteps, AStepMovesOneElementWithinTheMenuOfTheLanguageAndAlwaysClicks) {
    const StepCase& c = GetParam();
    gm->language = c.language;
    gm->level = DiffcultyLevel::GRADUAL;
    const auto& list = c.language == kArabic ? level->arMenus : level->enMenus;
    const auto& other = c.language == kArabic ? level->enMenus : level->arMenus;
    select(other, -1);
    select(list, c.selected);
    c.forward ? manager->SelectNextElement() : manager->SelectPrevElement();
    EXPECT_EQ(shown(list), c.after);
    EXPECT_EQ(shown(other), "0000");
    EXPECT_EQ(click(), c.moved ? (c.forward ? 2.5f : 1.5f) : 1.0f);
    EXPECT_EQ(animated(), c.moved);
    const int at = int(std::string(c.after).find('1'));
    EXPECT_EQ(gm->level, c.moved ? kFour[size_t(at)] : DiffcultyLevel::GRADUAL);
    EXPECT_EQ(manager->lastDifSelected, c.moved ? kFour[size_t(at)] : DiffcultyLevel::EASY);
    EXPECT_EQ(manager->lastElementSelected.get(), c.moved ? list[size_t(at)].get() : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    , MenuSteps,
    ::testing::Values(
        // language, selected, forward -> shown after, moved
        StepCase{kEnglish, 0, true, "0100", true}, StepCase{kEnglish, 2, false, "0100", true},
        StepCase{kEnglish, 3, true, "0001", false},   // last: no wrap
        StepCase{kEnglish, 0, false, "1000", false},  // first: no wrap
        StepCase{kEnglish, -1, true, "0100", true},   // none counts as first
        StepCase{kEnglish, -1, false, "0000", false}, StepCase{kArabic, 1, true, "0010", true},
        StepCase{0, 1, false, "1000", true}),  // any other code: English
    [](const auto& info) {
        const StepCase& c = info.param;
        const char* language = c.language == kArabic    ? "Arabic"
                               : c.language == kEnglish ? "English"
                                                        : "OtherCode";
        const std::string from = c.selected < 0 ? "None" : std::to_string(c.selected);
        return std::string(language) + (c.forward ? "NextFrom" : "PrevFrom") + from;
    });

TEST_F(MenuScreen, ThePitchFollowsThePlaceAndTheRecordKeepsIt) {
    eng::LogCapture log;
    select(level->enMenus, 0);
    const std::optional<float> expected[] = {2.5f, 3.0f, 3.5f, 3.5f, 3.0f};
    for (size_t i = 0; i < 5; ++i) {
        i < 4 ? manager->SelectNextElement() : manager->SelectPrevElement();
        EXPECT_EQ(click(), expected[i]) << i;
    }
    EXPECT_FLOAT_EQ(manager->pitch, 3.0f);
    EXPECT_FLOAT_EQ(manager->buttonChanger.pitch, 3.0f);
    EXPECT_EQ(shown(level->enMenus), "0010");
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "4 , 4 ,i:3"));  // the step that could not move
    EXPECT_EQ(log.count(eng::LogLevel::Info), 5);
}

TEST_F(MenuScreen, TheButtonsAreStillOnceTheGameIsOnItsWay) {
    select(level->enMenus, 1);
    level->SelectNextElement();
    EXPECT_EQ(click(), 2.5f);
    EXPECT_TRUE(animated());
    level->gameStarted = true;
    eng::LogCapture log;
    level->SelectNextElement();
    level->SelectPrevElement();
    EXPECT_EQ(click(), std::nullopt);
    EXPECT_FALSE(animated());
    EXPECT_EQ(shown(level->enMenus), "0010");
    EXPECT_EQ(gm->level, DiffcultyLevel::HARD);
    EXPECT_TRUE(log.lines().empty());
}

struct OpenCase {
    Levels levels;
    DiffcultyLevel last;
    const char* shown;
    const char* afterNext;
};

struct MenuOpening : MenuScreen, ::testing::WithParamInterface<OpenCase> {};

TEST_P(MenuOpening, TheMenuOpensOnTheDifficultyChosenLast) {
    const OpenCase& c = GetParam();
    setMenus(c.levels);
    select(level->enMenus, 1);  // left over from an earlier visit
    manager->lastDifSelected = c.last;
    manager->InitiateMenu();
    EXPECT_EQ(shown(level->enMenus), c.shown);
    manager->SelectNextElement();
    EXPECT_EQ(shown(level->enMenus), c.afterNext);
}

INSTANTIATE_TEST_SUITE_P(
    , MenuOpening,
    ::testing::Values(
        // elements, chosen last -> shown, shown after a step forward
        OpenCase{kFour, DiffcultyLevel::HARD, "0010", "0001"},
        OpenCase{kFour, DiffcultyLevel::GRADUAL, "0000", "0100"},  // matches none
        OpenCase{{DiffcultyLevel::EASY, DiffcultyLevel::HARD, DiffcultyLevel::HARD},
                 DiffcultyLevel::HARD,
                 "011",
                 "001"}),  // both copies show; steps start from the first
    [](const auto& info) {
        return std::to_string(info.param.levels.size()) + "Elements" + name(info.param.last);
    });

TEST_F(MenuScreen, ASecondManagerTakesItsContainerAwayAndTheFirstKeepsItsChoice) {
    select(level->enMenus, 0);
    manager->SelectNextElement();
    frames(1);
    manager->pitch = 7;  // a new manager must not reset the one that lives on
    makeManager("secondContainer");
    frames(1);
    EXPECT_EQ(MenuManager::instance.get(), manager);
    EXPECT_EQ(engine.find("secondContainer"), nullptr);
    EXPECT_FLOAT_EQ(manager->pitch, 7);
    EXPECT_EQ(manager->lastDifSelected, DiffcultyLevel::NORMAL);
}

TEST_F(MenuScreen, AManagerStartsAtPitchTwoWhateverWasAuthored) {
    MenuManager::instance = {};
    manager->gameObject().parent()->destroy();
    frames(1);
    MenuManager* fresh = makeManager("freshContainer");
    fresh->pitch = 1;
    fresh->lastDifSelected = DiffcultyLevel::VERYHARD;
    frames(1);
    EXPECT_EQ(MenuManager::instance.get(), fresh);
    EXPECT_FLOAT_EQ(fresh->pitch, 2.0f);
    EXPECT_EQ(fresh->lastDifSelected, DiffcultyLevel::VERYHARD);
}

}  // namespace
}  // namespace game::testing
