// The screen's controller: its start, the heads-up display, the end of a game.
#include "engine/core/log.h"
#include "screen_fixture.h"
#include "tests/support/game_instances.h"

namespace game::testing {
namespace {

TEST_F(ScreenTest, EveryScreenResetsTheGameCountersWhenItStarts) {
    for (SceneType kind : {SceneType::TITLESCREEN, SceneType::GAMESCENE, SceneType::INTRO,
                           SceneType::DIFFICULTY}) {
        SCOPED_TRACE(name(kind));
        // The controllers are reached through static instances, and a second one destroys its own
        // object, so the last round's must be forgotten before build makes new ones.
        game::testing::forgetInstances();
        build(kind);
        // Lets the automatic start pass first, so the values written next can only be reset by the
        // explicit Initiate.
        frames();
        gm->scores = 55;
        gm->hits = 4;
        gm->totalScores = 3;
        gm->failed = gm->finish = true;
        level->Initiate();
        EXPECT_EQ(gm->scores, 0);
        EXPECT_EQ(gm->hits, 0);
        // Not 0 like the other counters: this is the supply that fruit drops count down in Dodoz
        // Udozi.
        EXPECT_EQ(gm->totalScores, 100);
        EXPECT_FALSE(gm->failed);
        EXPECT_FALSE(gm->finish);
    }
}

TEST_F(ScreenTest, AGameScreenStartsWithItsEndWidgetsHiddenAndItsPromptsNotStarted) {
    build(SceneType::GAMESCENE);
    frames();
    for (auto* o : {&level->retryBtn, &level->quitBtn, &level->arNewRecord, &level->enNewRecord,
                    &level->arWishingLuckTitle, &level->enWishingLuckTitle})
        EXPECT_FALSE((*o)->activeSelf());
    EXPECT_TRUE(level->arExcellent->activeSelf());  // a Dodoz Udozi banner: left alone here
    EXPECT_FALSE(level->gameRunning());
    EXPECT_EQ(engine.time().targetFrameRate(), 30);
    EXPECT_EQ(level->standaloneInput->gameObject().name(), "EventSystem");
}

TEST_F(ScreenTest, LanguageObjectsFollowTheLanguageExceptInTheIntro) {
    // Only 2 selects Arabic; 0, like 1, falls to English. In the intro both objects stay active
    // although the language is 2, so Initiate leaves them alone there.
    const struct {
        SceneType kind;
        int language;
        bool arabicShown, englishShown;
    } cases[] = {
        {SceneType::TITLESCREEN, 2, true, false},
        {SceneType::TITLESCREEN, 1, false, true},
        {SceneType::TITLESCREEN, 0, false, true},
        {SceneType::INTRO, 2, true, true},  // as authored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        game::testing::forgetInstances();
        build(c.kind, LevelMode::VivureVorira, c.language);
        level->Initiate();
        EXPECT_EQ(level->arTextsObjects[0]->activeSelf(), c.arabicShown);
        EXPECT_EQ(level->enTextsObjects[0]->activeSelf(), c.englishShown);
    }
}

TEST_F(ScreenTest, TheDifficultyScreenShowsTheMenuOfTheLanguage) {
    for (int language : {1, 2}) {
        game::testing::forgetInstances();
        build(SceneType::DIFFICULTY, LevelMode::VivureVorira, language);
        level->Initiate();
        EXPECT_EQ(level->arMenuObject->activeSelf(), language == 2);
        EXPECT_EQ(level->enMenuObject->activeSelf(), language != 2);
    }
}

TEST_F(ScreenTest, ASecondLevelControllerDestroysItsOwnObject) {
    build(SceneType::GAMESCENE);
    eng::GameObject* second = engine.create("second");
    second->addComponent<LevelController>();
    // The newcomer gives way, not the first: instance still points at level, and the second object
    // is gone after one frame.
    frames();
    EXPECT_EQ(LevelController::instance.get(), level);
    EXPECT_EQ(engine.find("second"), nullptr);
}

TEST_F(ScreenTest, RetryAndQuitAppearTheFrameAfterTheEndSequenceAllowsThem) {
    build(SceneType::GAMESCENE);
    frames();
    startGame();
    gm->hits = 10;
    gm->UpdateHUD();
    ASSERT_TRUE(gm->failed);
    // Failing alone must not show the buttons. activateButton, which the test then sets in place
    // of the end sequence, is what allows them, from the next frame.
    frames(5);
    EXPECT_FALSE(level->retryBtn->activeSelf());
    level->activateButton = true;
    frames();
    EXPECT_TRUE(level->retryBtn->activeSelf());
    EXPECT_TRUE(level->quitBtn->activeSelf());
    // once the player has chosen, this controller never shows them again
    level->retryBtn->setActive(false);
    level->quitBtn->setActive(false);
    // activateButton is still true here, so retryClick alone has to keep the hidden buttons away.
    level->retryClick = true;
    frames();
    EXPECT_FALSE(level->retryBtn->activeSelf());
}

// ---- the heads-up display --------------------------------------------------------------------

TEST_F(ScreenTest, UpdateHudBeforeThePromptStartedTheGameChangesNothing) {
    build(SceneType::GAMESCENE);
    frames();
    // Both values would have an effect in a running game: -40 would be clamped to 0 and 12 hits
    // would fail it.
    gm->scores = -40;
    gm->hits = 12;
    gm->UpdateHUD();
    EXPECT_EQ(gm->scores, -40);
    EXPECT_FALSE(gm->failed);
    EXPECT_EQ(gm->diffeculty, 0);
}

TEST_F(ScreenTest, UpdateHudClampsTheScoreAndFollowsTheScoreLevel) {
    // The score level is the clamped score divided by 10 and rounded down: 69 gives 6, 70 gives 7,
    // and -30 becomes 0 first and so gives 0.
    const struct {
        int scores, shown, diffeculty;
    } cases[] = {{-30, 0, 0}, {9, 9, 0}, {69, 69, 6}, {70, 70, 7}, {1234, 1234, 123}};
    build(SceneType::GAMESCENE);
    frames();
    startGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scores);
        gm->scores = c.scores;
        gm->UpdateHUD();
        EXPECT_EQ(gm->scores, c.shown);
        EXPECT_EQ(gm->diffeculty, c.diffeculty);
    }
}

TEST_F(ScreenTest, NineHitsRunOnAndTheTenthFailsTheGameOnce) {
    build(SceneType::GAMESCENE);
    frames();
    startGame();
    gm->hits = 9;
    gm->UpdateHUD();
    EXPECT_FALSE(gm->failed);
    EXPECT_FLOAT_EQ(level->damage->value(), 9);
    gm->hits = 10;
    gm->UpdateHUD();
    EXPECT_TRUE(gm->failed);
    EXPECT_EQ(gm->achievementsStarted(), 1);
    // contacts still pending when the game failed must not end it a second time
    gm->hits = 11;
    // One repeat comes in the same frame as the failure and one three frames later; the count of 1
    // rules out both a second start at once and a delayed one.
    gm->UpdateHUD();
    frames(3);
    gm->UpdateHUD();
    EXPECT_EQ(gm->achievementsStarted(), 1);
}

TEST_F(ScreenTest, DodozUdoziIgnoresDamage) {
    build(SceneType::GAMESCENE, LevelMode::VivarIzozi);
    frames();
    startGame();
    // 15 hits would end a game in the default mode, where 10 suffice. The level of 2 from 25
    // points shows that UpdateHUD did run and only left the damage out.
    gm->hits = 15;
    gm->scores = 25;
    gm->UpdateHUD();
    EXPECT_FALSE(gm->failed);
    EXPECT_EQ(gm->diffeculty, 2);
}

// ---- controller input names, buttons and the progress reset --------------------------------

TEST_F(ScreenTest, ControllerTypesRenameTheInputModulesInputs) {
    // PC and XBOX keep the plain names. PS4 changes all but the horizontal axis, and Switch
    // changes all four.
    const struct {
        ControllerType type;
        const char *horizontal, *vertical, *submit, *cancel;
    } cases[] = {
        {ControllerType::PC, "Horizontal", "Vertical", "Submit", "Cancel"},
        {ControllerType::XBOX, "Horizontal", "Vertical", "Submit", "Cancel"},
        {ControllerType::PS4, "Horizontal", "PS4 Vertical", "PS4 Submit", "PS4 Cancel"},
        {ControllerType::Switch, "Switch Horizontal", "Switch Vertical", "Switch Submit",
         "Switch Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(name(c.type));
        game::testing::forgetInstances();
        build(SceneType::TITLESCREEN);
        // Set before the first frame, because the names are applied while the screen starts.
        gm->controllerType = c.type;
        frames();  // the central state starts before the screen's controller has found its module
        auto* m = engine.find("EventSystem")->getComponent<eng::InputModule>();
        EXPECT_EQ(m->horizontalAxis, c.horizontal);
        EXPECT_EQ(m->verticalAxis, c.vertical);
        EXPECT_EQ(m->submitButton, c.submit);
        EXPECT_EQ(m->cancelButton, c.cancel);
    }
}

TEST_F(ScreenTest, ButtonsTaggedButtonCanBeMadeUnusableAndUsableAgain) {
    build(SceneType::TITLESCREEN);
    eng::GameObject* tagged = engine.create("tagged");
    // The tag alone decides: the other button has the same component but no such tag, and stays
    // usable.
    tagged->setTag("Button");
    auto* a = tagged->addComponent<eng::Button>();
    auto* untagged = engine.create("other")->addComponent<eng::Button>();
    gm->DeactivateButtons();
    EXPECT_FALSE(a->interactable);
    EXPECT_TRUE(untagged->interactable);
    gm->ActivateButtons();
    EXPECT_TRUE(a->interactable);
}

TEST_F(ScreenTest, ResetDataForgetsTheProgressButKeepsSettingsLanguageAndUser) {
    build(SceneType::TITLESCREEN);
    frames();
    // Nonzero counts and true flags make the reset visible; userId, language and sound get values
    // of their own to prove that they are left as set.
    gm->rewardedCoins = gm->yumblerFruits = gm->cruncherFruits = gm->itemAmulet = 5;
    gm->ff_highscore = 900;
    gm->itemsLoaded = gm->ffScoresLoaded = true;
    gm->userId = "u1";
    gm->language = 2;
    gm->sound = false;
    gm->ResetData();
    EXPECT_EQ(gm->rewardedCoins + gm->yumblerFruits + gm->cruncherFruits + gm->itemAmulet, 0);
    EXPECT_EQ(gm->ff_highscore, 0);
    EXPECT_FALSE(gm->itemsLoaded || gm->ffScoresLoaded);
    EXPECT_EQ(gm->userId, "u1");
    EXPECT_EQ(gm->language, 2);
    EXPECT_FALSE(gm->sound);
}

TEST_F(ScreenTest, TheManagersRootSurvivesScreenChangesAndASecondCopyRemovesItself) {
    // Starts without a remembered root, so the copy in the first scene becomes the surviving one.
    // Both scenes use the same builder, so the second brings its own Managers object along.
    ManagersContainer::instance = {};
    auto managers = [](eng::Scene& s) {
        eng::GameObject* root = s.create("Managers");
        root->addComponent<ManagersContainer>();
        s.create("GameManager", root)->addComponent<GameManager>();
    };
    engine.registry().add(0, "first", managers);
    engine.registry().add(1, "second", managers);
    engine.loadSceneNow(0);
    GameManager* first = GameManager::instance.get();
    frames();
    first->rewardedCoins = 12;
    engine.loadScene(1);
    // Gives the requested change time to happen and the second copy time to remove itself; pointer
    // and coins are then checked on the same object.
    frames(2);
    EXPECT_EQ(GameManager::instance.get(), first);
    EXPECT_EQ(first->rewardedCoins, 12);
    int roots = 0;
    for (eng::Scene* s : engine.loadedScenes()) roots += int(s->roots().size());
    // The survivor is not counted here because it has moved to the persistent scene, where it is
    // the single root. That is why 12 coins outlast the first scene.
    EXPECT_EQ(roots, 0);  // the second screen's copy is gone
    EXPECT_EQ(engine.persistentScene().roots().size(), 1u);
}

TEST_F(ScreenTest, ASecondCentralStateDestroysItsOwnObjectAndTheFirstKeepsItsData) {
    build(SceneType::TITLESCREEN);
    frames();
    // The 77 would be out of reach if the newer component took over instance, so pointer and value
    // are both checked.
    gm->rewardedCoins = 77;
    eng::GameObject* copy = engine.create("copy");
    copy->addComponent<GameManager>();
    frames();
    EXPECT_EQ(GameManager::instance.get(), gm);
    EXPECT_EQ(gm->rewardedCoins, 77);
    EXPECT_EQ(engine.find("copy"), nullptr);
}

}  // namespace
}  // namespace game::testing
