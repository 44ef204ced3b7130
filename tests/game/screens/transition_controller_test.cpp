// The slider canvases and the start of a game.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/platform/audio/clip.h"
#include "engine/world/audio.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/start_text.h"
#include "game/screens/transition_controller.h"
#include "tests/support/game_instances.h"

namespace game {
namespace {

// Opens a hand-built game screen with different slide and retry settings and checks which canvas
// stays, whether the game starts, and whether the tutorial or a prompt follows. Settings go into
// GameManager first, then open() adds the TransitionController and runs its first frame. A start,
// made by a retry in that frame or by calling StartLevel(), leads either to the tutorial scene or,
// one second of game time later, to a prompt with its sound. Time is counted in frames of 1/30 s,
// so 30 frames make that second.
constexpr double kFrame = 1.0 / 30;
constexpr int kGameScreen = 4;
constexpr int kTutorial = 9;

// A game screen as it opens: the central state (already started, so a test's settings stand),
// the level controller with its two hidden prompts, a pool of two sources and the two slider
// canvases. `open` adds the transition controller and runs the frame in which it starts.
template <class Base = ::testing::Test>
struct GameScreenT : Base {
    eng::Engine engine{3};
    // Declared after the engine because it is constructed from it; members are destroyed in
    // reverse order, so it also goes first.
    eng::AudioSystem audio{engine, false};
    // Two separate clips, so comparing a source's clip address with the prompt's tells which
    // language was played.
    const eng::Clip arabicCue{"ar", std::vector<float>(eng::kSampleRate, 0.1f)};
    const eng::Clip englishCue{"en", std::vector<float>(eng::kSampleRate, 0.1f)};
    eng::Scene* scene = nullptr;
    GameManager* gm = nullptr;
    LevelController* level = nullptr;
    SoundManager* pool = nullptr;
    eng::Animator* slideIn = nullptr;
    eng::Animator* slideOut = nullptr;

    void SetUp() override {
        // The controllers are reached through static instances, which would otherwise carry over
        // from one test to the next.
        game::testing::forgetInstances();
        // Registered without a builder: the screen opens empty and the lines below fill it.
        engine.registry().add(kGameScreen, "Zureza Zozezi", nullptr);
        // The panel is what tutorialOpen() looks for. The second TransitionController competes
        // with the game screen's for the instance as soon as the tutorial loads.
        engine.registry().add(kTutorial, "tutorial", [](eng::Scene& s) {
            s.create("tutorialPanel");
            s.create("tutorialTransitions")->addComponent<TransitionController>();
        });
        scene = engine.loadSceneNow(kGameScreen);
        gm = scene->create("managers")->addComponent<GameManager>();
        // Lets the manager start before a test changes its fields, since starting later could
        // overwrite them.
        engine.frame(kFrame);
        level = scene->create("level")->addComponent<LevelController>();
        level->sceneType = SceneType::GAMESCENE;
        level->arStartText = prompt("arStartText", arabicCue);
        level->enStartText = prompt("enStartText", englishCue);
        eng::GameObject* sounds = scene->create("sounds");
        pool = sounds->addComponent<SoundManager>();
        // The order matters: source(0) is the first one in the pool and the one the tests expect a
        // single sound to use.
        for (const char* name : {"source0", "source1"})
            pool->sources.emplace_back(
                scene->create(name, sounds)->addComponent<eng::AudioSource>());
        slideIn = scene->create("canvasSliderIn")->addComponent<eng::Animator>();
        slideOut = scene->create("canvasSliderOut")->addComponent<eng::Animator>();
    }

    // The object is switched off before StartText is added, so the component is not on an active
    // object until the level shows the prompt. The volume of 0.7 is distinct from full volume, so
    // a test can see it reach the source.
    eng::GameObject* prompt(const char* name, const eng::Clip& cue) {
        eng::GameObject* o = scene->create(name);
        o->setActive(false);
        o->addComponent<StartText>()->startSound = {"", &cue, 1, 0.7f};
        return o;
    }
    // Canvases and flags are filled in before the frame runs, because the controller acts on them
    // in its first frame. Anything in GameManager that should influence the opening must be set
    // before this call.
    TransitionController* open(bool slideInFlag, bool slideOutFlag) {
        auto* tc = scene->create("transitions")->addComponent<TransitionController>();
        tc->canvasSliderIn = slideIn;
        tc->canvasSliderOut = slideOut;
        tc->SlideIn = slideInFlag;
        tc->SlideOut = slideOutFlag;
        engine.frame(kFrame);
        return tc;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    bool shown(const eng::Ref<eng::GameObject>& o) const { return o->activeSelf(); }
    // Searches by name through the engine, not through `scene`, because the tutorial is a scene of
    // its own.
    bool tutorialOpen() const { return engine.find("tutorialPanel") != nullptr; }
    // at() throws on an index outside the pool, which fails the test instead of reading past the
    // end.
    eng::AudioSource& source(size_t i) const { return *pool->sources.at(i); }
};

using GameScreen = GameScreenT<>;

// The first three fields are the input, the last three the expected state after the opening frame.
struct SlideCase {
    bool slideIn, slideOut, retryLevel;
    bool slideInShown, slideOutShown, startsAtOnce;
};

// The tutorial is on and `play` clear, so a game that starts at once opens the tutorial.
struct Slides : GameScreenT<::testing::TestWithParam<SlideCase>> {};

TEST_P(Slides, TheOpeningStepKeepsTheCanvasesOfItsSlidesAndStartsARetryAtOnce) {
    const SlideCase& c = GetParam();
    gm->retryLevel = c.retryLevel;
    open(c.slideIn, c.slideOut);
    EXPECT_EQ(slideIn->gameObject().activeSelf(), c.slideInShown);
    EXPECT_EQ(slideOut->gameObject().activeSelf(), c.slideOutShown);
    // open() has run a single frame, so a tutorial found here means the start was not delayed.
    // Without a start the tutorial stays closed, even though it is due.
    EXPECT_EQ(tutorialOpen(), c.startsAtOnce);
}

// A start at once needs retry set and slide-in clear; slide-out has no say in it. With all three
// set, the slide-in canvas alone stays and nothing starts.
INSTANTIATE_TEST_SUITE_P(, Slides,
                         ::testing::Values(
                             // slide in, slide out, retry -> in shown, out shown, starts at once
                             SlideCase{true, false, false, true, false, false},
                             SlideCase{true, true, true, true, false, false},  // slide-in wins
                             SlideCase{false, true, false, false, true, false},
                             SlideCase{false, true, true, false, false, true},
                             SlideCase{false, false, true, false, false, true},
                             SlideCase{false, false, false, false, false, false}),
                         [](const auto& info) {
                             // The name is built from the inputs, so {false, true, true} becomes
                             // NoInOutRetry. Test names must be unique, so two rows may not share
                             // the same three inputs.
                             const SlideCase& c = info.param;
                             return std::string(c.slideIn ? "In" : "NoIn") +
                                    (c.slideOut ? "Out" : "NoOut") +
                                    (c.retryLevel ? "Retry" : "First");
                         });

TEST_F(GameScreen, ARetryWithTheTutorialDueOpensItOnTopAndShowsNoPrompt) {
    gm->retryLevel = true;
    open(false, true);
    ASSERT_TRUE(tutorialOpen());
    EXPECT_NE(engine.find("level"), nullptr);  // added on top of the game screen
    // Two seconds, twice the delay of a prompt, so a prompt that was merely late would show up.
    frames(60);
    EXPECT_FALSE(shown(level->arStartText));
    EXPECT_FALSE(shown(level->enStartText));
    EXPECT_FALSE(source(0).isPlaying());
}

TEST_F(GameScreen, TheTutorialsOwnTransitionControllerLeavesTheGameScreensInPlace) {
    gm->retryLevel = true;
    TransitionController* tc = open(false, true);
    // The tutorial's controller was created during open(); this further frame gives its object
    // time to disappear.
    frames(1);
    EXPECT_EQ(TransitionController::instance.get(), tc);
    EXPECT_EQ(engine.find("tutorialTransitions"), nullptr);
}

TEST_F(GameScreen, ASecondTransitionControllerOnTheScreenDestroysItself) {
    TransitionController* first = open(true, false);
    // Added while the first controller already holds the instance, so the later one has to yield.
    scene->create("more transitions")->addComponent<TransitionController>();
    frames(1);
    EXPECT_EQ(TransitionController::instance.get(), first);
    EXPECT_EQ(engine.find("more transitions"), nullptr);
}

struct PromptCase {
    int language;
    // `play` matters only while `tutorial` is on: it marks the tutorial as already played and lets
    // the prompt through.
    bool tutorial, play;
    bool arabic;  // which prompt shows
};

// A retry calls StartLevel in the frame the screen opens; the prompt follows 1 s of game time
// later.
struct Prompt : GameScreenT<::testing::TestWithParam<PromptCase>> {
    void SetUp() override {
        // The base has to run first, since it creates the manager that the next lines write to.
        GameScreenT::SetUp();
        gm->language = GetParam().language;
        gm->tutorial = GetParam().tutorial;
        gm->play = GetParam().play;
        gm->retryLevel = true;
    }
    // Refers to the level's own field, so it is usable only while the level controller exists.
    const eng::Ref<eng::GameObject>& expected() const {
        return GetParam().arabic ? level->arStartText : level->enStartText;
    }
    const eng::Ref<eng::GameObject>& other() const {
        return GetParam().arabic ? level->enStartText : level->arStartText;
    }
};

TEST_P(Prompt, ThePromptOfTheLanguageShowsWithItsSoundOneSecondAfterTheStart) {
    open(false, true);
    // The wait began in the frame run by open(). After 29 more frames 29/30 s have passed and the
    // prompt is still hidden; the next frame completes the second.
    frames(29);
    EXPECT_FALSE(shown(expected()));
    EXPECT_FALSE(source(0).isPlaying());
    frames(1);
    EXPECT_TRUE(shown(expected()));
    EXPECT_FALSE(shown(other()));
    EXPECT_FALSE(tutorialOpen());
    const Sound& cue = expected()->getComponent<StartText>()->startSound;
    EXPECT_TRUE(source(0).isPlaying());
    EXPECT_EQ(source(0).clip, cue.clip);
    EXPECT_FLOAT_EQ(source(0).volume, cue.volume);
    // A second busy source would mean that the cue was played twice or that the other prompt's cue
    // was played as well.
    EXPECT_FALSE(source(1).isPlaying());
}

// Only kArabic selects the Arabic prompt; kEnglish and 0 both give the English one. Tutorial on
// with `play` clear has no row, because that opens the tutorial and shows no prompt.
INSTANTIATE_TEST_SUITE_P(, Prompt,
                         ::testing::Values(
                             // language, tutorial, play -> Arabic prompt
                             PromptCase{kArabic, false, false, true},
                             PromptCase{kEnglish, false, false, false},
                             PromptCase{0, false, false, false},
                             PromptCase{kArabic, true, true, true},  // tutorial already played
                             PromptCase{0, true, true, false}),
                         [](const auto& info) {
                             // Language alone would repeat for kArabic and 0, which have two rows
                             // each; the suffix keeps the names apart.
                             const PromptCase& c = info.param;
                             return "Language" + std::to_string(c.language) +
                                    (c.tutorial && c.play ? "TutorialPlayed" : "");
                         });

TEST_F(GameScreen, ThePromptWaitsWhileGameTimeStandsStill) {
    gm->tutorial = false;
    gm->retryLevel = true;
    open(false, true);
    engine.time().setTimeScale(0);
    // Three seconds' worth of frames at scale 0 add nothing to the wait, so the full 30 frames are
    // still needed once the scale is back at 1.
    frames(90);
    EXPECT_FALSE(shown(level->enStartText));
    engine.time().setTimeScale(1);
    frames(29);
    EXPECT_FALSE(shown(level->enStartText));
    frames(1);
    EXPECT_TRUE(shown(level->enStartText));
}

TEST_F(GameScreen, TheSlideOutsHookStartsTheGameOnlyWhenCalled) {
    gm->tutorial = false;
    TransitionController* tc = open(false, true);
    // Retry is off, so the opening frame starts nothing, and two seconds without a prompt confirm
    // it.
    frames(60);
    EXPECT_FALSE(shown(level->enStartText));
    // Called between frames, so the second is counted from here and not from the opening.
    tc->StartLevel();
    frames(29);
    EXPECT_FALSE(shown(level->enStartText));
    frames(1);
    EXPECT_TRUE(shown(level->enStartText));
}

TEST_F(GameScreen, WithoutTheCentralStateTheEnglishPromptShowsWithoutSound) {
    TransitionController* tc = open(false, true);
    gm->gameObject().destroy();
    // Lets the destruction finish, so StartLevel() runs with no manager present. `gm` must not be
    // used from here on.
    frames(1);
    tc->StartLevel();
    frames(30);
    // The tutorial setting went with the manager, so the start goes straight to the prompt.
    EXPECT_FALSE(tutorialOpen());
    EXPECT_TRUE(shown(level->enStartText));
    EXPECT_FALSE(shown(level->arStartText));
    EXPECT_FALSE(source(0).isPlaying());
}

TEST_F(GameScreen, ABuildWithoutTheTutorialScreenShowsThePromptInstead) {
    // Must come before open(), because the retry looks for the tutorial in the opening frame. The
    // tutorial is still due by its settings; only its screen is absent.
    engine.registry().remove(kTutorial);
    gm->retryLevel = true;
    open(false, true);
    // The fallback keeps the usual delay: nothing shows in the opening frame, and the prompt
    // appears 30 frames later.
    EXPECT_FALSE(shown(level->enStartText));
    frames(30);
    EXPECT_TRUE(shown(level->enStartText));
}

}  // namespace
}  // namespace game
