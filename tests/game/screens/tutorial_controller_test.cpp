// The tutorial before a game: its panels and the game's start.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/start_text.h"
#include "game/screens/tutorial_controller.h"
#include "tests/game/audio/sound_pool.h"

namespace game::testing {
namespace {

// The tests lay a TutorialController over a small game screen, step through its pages or press
// play, and compare which objects are active. open() builds the game screen first and then loads
// the tutorial scene, registered under this index, on top of it. build() fills the tutorial's
// fields, and display() turns the active panels and buttons into one string that the tests compare
// with a literal. The pointers level and tutorial are null until open() has run, so each test
// calls it first. A page step is followed by a frame before the display is read.
constexpr int kTutorialScene = 9;

// A game screen of the given mode with its two hidden start prompts, and the tutorial screen
// on top of it: the seven panels in their container and the three buttons.
struct TutorialScreen : SoundPool {
    LevelController* level = nullptr;
    TutorialController* tutorial = nullptr;

    void open(LevelMode mode) {
        // The instance is static and outlives a test, so a controller from an earlier test would
        // still be referenced here without the reset.
        TutorialController::instance = {};
        auto* drops = scene->create("drops")->addComponent<DropsController>();
        drops->mode = mode;
        level = scene->create("LevelController")->addComponent<LevelController>();
        level->sceneType = SceneType::GAMESCENE;
        level->drops = drops;
        // The two prompts get different clips, so the hand-over test can tell by the clip alone
        // which of them is playing.
        level->arStartText = prompt("arStartText", chime);
        level->enStartText = prompt("enStartText", thud);
        // The scene is built when it is loaded, so tutorial is set by loadSceneNow and not by this
        // line.
        engine.registry().add(kTutorialScene, "tutorial", [this](eng::Scene& s) { build(s); });
        frames(1);
        // Additive keeps the game screen loaded underneath. The hand-over needs its level and
        // prompts after the tutorial has gone.
        engine.loadSceneNow(kTutorialScene, eng::LoadMode::Additive);
        frames(1);
    }
    eng::GameObject* prompt(const char* name, const eng::Clip& cue) {
        eng::GameObject* o = scene->create(name);
        // The object is switched off before StartText is added, so the component begins on an
        // inactive object and its sound can wait for the activation.
        o->setActive(false);
        o->addComponent<StartText>()->startSound = {"", &cue, 1, 0.6f};
        return o;
    }
    void build(eng::Scene& s) {
        eng::GameObject* container = s.create("panelContainer");
        tutorial = s.create("tutorial")->addComponent<TutorialController>();
        tutorial->panelContainer = container->addComponent<eng::Animator>();
        // The parameter is declared here so that Play() can set it and the test can read it back.
        tutorial->panelContainer->addBool("slide_out");
        // The same list of member pointers serves building and display(), so a panel added to
        // panels() is both created and watched.
        for (auto [field, name] : panels()) tutorial->*field = s.create(name, container);
        tutorial->rightButton = s.create("rightButton");
        tutorial->leftButton = s.create("leftButton");
        tutorial->playButton = s.create("playButton");
    }
    using Panel = eng::Ref<eng::GameObject> TutorialController::*;
    static std::vector<std::pair<Panel, const char*>> panels() {
        return {{&TutorialController::controlPanel, "controlPanel"},
                {&TutorialController::vivureVoriraPanel, "vivureVoriraPanel"},
                {&TutorialController::vivarIzoziPanel, "vivarIzoziPanel"},
                {&TutorialController::amuletPanel, "amuletPanel"},
                {&TutorialController::yumblerFruitPanel, "yumblerFruitPanel"},
                {&TutorialController::cruncherFruitPanel, "cruncherFruitPanel"},
                {&TutorialController::tutorialInfoPanel, "tutorialInfoPanel"}};
    }
    // The panels on display, by name, and the next, previous and play buttons as 0 and 1.
    std::string display() const {
        std::string s;
        // Every active panel adds its name, so a panel left over from the page before gives two
        // names, such as "controlPanel amuletPanel 110", and fails the comparison.
        for (auto [field, name] : panels())
            if ((tutorial->*field)->activeSelf()) s += std::string(name) + " ";
        // The digits stand in the order next, previous, play: 100 on the first page, 110 in the
        // middle, 011 on the last.
        for (const auto* b : {&tutorial->rightButton, &tutorial->leftButton, &tutorial->playButton})
            s += (*b)->activeSelf() ? '1' : '0';
        return s;
    }
    bool tutorialOpen() const { return engine.find("tutorial") != nullptr; }
};

// pages[0] belongs to panelIndex 1, so the position in the vector is one less than the index.
struct PagingCase {
    LevelMode mode;
    std::vector<std::string> pages;  // what each index shows, from 1
};

struct TutorialPaging : TutorialScreen, ::testing::WithParamInterface<PagingCase> {};

// Each step changes the display in the frame after it, with nothing of the page before left
// over, also on the way back (from the third page to the second, the second's flag was cleared
// when the third first showed).
TEST_P(TutorialPaging, ThePagesOfTheModeShowOneAtATimeBetweenTheFirstAndTheLast) {
    const PagingCase& c = GetParam();
    open(c.mode);
    const size_t last = c.pages.size() - 1;
    // The loop runs one round past the last page. With three pages it expects pages 0, 1, 2 and 2
    // again, and it presses next twice while the last page is up.
    for (size_t i = 0; i <= last + 1; ++i) {
        EXPECT_EQ(display(), c.pages[std::min(i, last)]) << "forward " << i;
        tutorial->SelectNextPanel();
        frames(1);
    }
    // The test comes before the decrement, so an unsigned i never wraps inside the body: with last
    // = 2 it sees 1 and 0. One press per page is enough only if the extra presses forward did not
    // push the index past the end.
    for (size_t i = last; i-- > 0;) {
        tutorial->SelectPrevPanel();
        frames(1);
        EXPECT_EQ(display(), c.pages[i]) << "back " << i;
    }
    // One more step back on the first page must leave the index at 1.
    tutorial->SelectPrevPanel();
    frames(1);
    EXPECT_EQ(tutorial->panelIndex, 1);
    EXPECT_EQ(display(), c.pages[0]);
}

INSTANTIATE_TEST_SUITE_P(, TutorialPaging,
                         ::testing::Values(PagingCase{LevelMode::VivureVorira,
                                                      {"controlPanel 100", "vivureVoriraPanel 110",
                                                       "amuletPanel 110", "yumblerFruitPanel 110",
                                                       "cruncherFruitPanel 110",
                                                       "tutorialInfoPanel 011"}},
                                           PagingCase{LevelMode::VivarIzozi,
                                                      {"controlPanel 100", "vivarIzoziPanel 110",
                                                       "tutorialInfoPanel 011"}}),
                         [](const auto& info) { return std::string(name(info.param.mode)); });

TEST_F(TutorialScreen, AnIndexTheModeDoesNotUseLeavesTheDisplayAsItIs) {
    open(LevelMode::VivarIzozi);
    tutorial->SelectNextPanel();
    frames(1);
    // In this mode the pages are 1 to 3. Indexes 4 and 6 belong to the longer mode, 0 and 7 to
    // neither, and all are written straight to the field, past the limits of the two step methods.
    for (int index : {4, 6, 0, 7}) {
        tutorial->panelIndex = index;
        frames(1);
        EXPECT_EQ(display(), "vivarIzoziPanel 110") << index;
    }
}

TEST_F(TutorialScreen, AfterPlayThePanelsAreLeftToSlideOut) {
    open(LevelMode::VivarIzozi);
    // Two steps without a frame between them still reach the third page.
    for (int i = 0; i < 2; ++i) tutorial->SelectNextPanel();
    frames(1);
    tutorial->Play();
    EXPECT_TRUE(gm->play);
    EXPECT_TRUE(tutorial->panelContainer->getBool("slide_out"));
    tutorial->SelectPrevPanel();
    // 30 frames are one second, less than the hand-over takes, so the tutorial still exists and
    // its panels can be read.
    frames(30);
    EXPECT_EQ(display(), "tutorialInfoPanel 011");
}

struct HandOverCase {
    int language;
    bool arabic;  // which prompt comes up
};

struct TutorialHandOver : TutorialScreen, ::testing::WithParamInterface<HandOverCase> {};

TEST_P(TutorialHandOver, ThePromptOfTheLanguageComesUpWithItsSoundAndTheTutorialGoes) {
    open(LevelMode::VivureVorira);
    // The language is set after the screens are open, so the choice of prompt has to be made later
    // than their start.
    gm->language = GetParam().language;
    const auto& expected = GetParam().arabic ? level->arStartText : level->enStartText;
    const auto& other = GetParam().arabic ? level->enStartText : level->arStartText;
    tutorial->Play();
    // At 30 frames a second, 37 frames make 1.233 s and nothing has changed yet. The next frame
    // must bring the prompt, its sound and the end of the tutorial together.
    frames(37);  // 1.233 s
    EXPECT_FALSE(expected->activeSelf());
    EXPECT_FALSE(source(0).isPlaying());
    ASSERT_TRUE(tutorialOpen());
    frames(1);  // 1.267 s
    EXPECT_TRUE(expected->activeSelf());
    EXPECT_FALSE(other->activeSelf());
    EXPECT_TRUE(source(0).isPlaying());
    EXPECT_EQ(source(0).clip, expected->getComponent<StartText>()->startSound.clip);
    EXPECT_FLOAT_EQ(source(0).volume, 0.6f);
    EXPECT_FALSE(tutorialOpen());
    EXPECT_FALSE(expected->getComponent<StartText>()->startGame);  // the player starts the game
    // Only the tutorial scene is gone; the game screen below it stays loaded.
    EXPECT_NE(engine.find("LevelController"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(, TutorialHandOver,
                         ::testing::Values(HandOverCase{kArabic, true},
                                           HandOverCase{kEnglish, false}, HandOverCase{0, false}),
                         [](const auto& info) {
                             // The number goes into the test name, and names must be unique within
                             // the suite, so the three languages have to differ. 0 is thus neither
                             // constant and gets the English prompt.
                             return "Language" + std::to_string(info.param.language);
                         });

}  // namespace
}  // namespace game::testing
