// Watching a replay: the bar's keys and buttons pause, speed up and leave; the viewer's input
// never reaches the game; the title follows. The watch buttons show where a best game is kept.
#include "engine/core/engine.h"
#include "engine/ui/rect.h"
#include "engine/ui/text_label.h"
#include "engine/ui/widget_commands.h"
#include "game/replay/replay_folder.h"
#include "tests/game/replay/replay_fixture.h"

namespace {

using namespace replay_testing;

// Only the kind and the key's name are set; the rest of the event keeps its defaults.
eng::WindowEvent key(const char* name) {
    eng::WindowEvent e;
    e.kind = eng::WindowEvent::Kind::KeyDown;
    e.key = name;
    return e;
}

// Aims at the centre of the object's rectangle on the screen as it is at the time of the call, so
// build the tap just before it is handed over. The rectangle is used unchecked: the object must
// have one.
eng::WindowEvent tapOn(const eng::GameObject& o) {
    eng::WindowEvent e;
    e.kind = eng::WindowEvent::Kind::PointerDown;
    e.pointer = eng::screenRect(o)->center();
    return e;
}

// Each control is checked by how many engine frames one step() then runs: one at first, four after
// the key "4", none while paused. A control goes in through saw() and its effect on the speed is
// read from the next step().
TEST(ReplayWatch, TheBarPausesSpeedsUpAndLeavesForTheTitle) {
    const Replay r = recordBotGames({"watched", 5, game::DiffcultyLevel::NORMAL, 8, 1}, 1).at(0);
    const std::string file = write("watched", r);
    Program p("viewer");
    // The viewer stands on the mode selection screen with a frame run before the replay is opened,
    // and the bar is looked up only after open().
    p.engine().loadSceneNow(game::SceneController::kSelectScreen);
    p.frame();
    app::ReplayWatch watch(*p.runtime);
    std::string error;
    ASSERT_TRUE(watch.open(file, error)) << error;
    eng::GameObject* bar = p.engine().find("replayBar");
    ASSERT_TRUE(bar && bar->activeInHierarchy());
    const auto frame = [&] { return p.engine().time().frameCount(); };

    int64_t before = frame();
    watch.step();
    EXPECT_EQ(frame(), before + 1);
    watch.saw(key("4"));
    before = frame();
    watch.step();
    EXPECT_EQ(frame(), before + 4);
    // Paused at speed four, so a pause that merely fell back to normal speed would still run a
    // frame and fail here.
    watch.saw(tapOn(*p.engine().find("replayPause")));
    before = frame();
    watch.step();
    EXPECT_EQ(frame(), before);
    EXPECT_TRUE(p.engine().find("ReplayCanvas/replayBar/paused")->activeSelf());
    EXPECT_EQ(p.engine().find("replayPause/caption")->getComponent<eng::TextLabel>()->text(),
              "\u25B6");  // play, while paused
    EXPECT_FALSE(p.engine().find("pauseBtn")->activeSelf());  // the game's own is hidden
    // Space ends the pause the button began. The 600 steps then carry the replay into the game, so
    // that the screenshot and the tap below meet a game under way.
    watch.saw(key("space"));
    for (int i = 0; i < 30 * 20; ++i) watch.step();
    std::string shot;
    EXPECT_TRUE(p.runtime->draw.screenshot(::testing::TempDir() + "/replay-watch.png", shot))
        << shot;
    // the viewer's taps on the game's own item button do not count
    const int fruits = game::GameManager::instance->yumblerFruits;
    // The count is read before the tap, and the step after it gives the game a chance to react. A
    // tap that got through would show as a changed count.
    watch.saw(tapOn(*p.engine().find("yumblerFruitBtn")));
    watch.step();
    EXPECT_EQ(game::GameManager::instance->yumblerFruits, fruits);

    // Leaving needs no further step: over() is true as soon as the key was seen.
    watch.saw(key("escape"));
    EXPECT_TRUE(watch.over());
}

// A game played in English, watched by an Arabic player: the bar says what it is (mode, the
// recorded score, the day it was kept) in Arabic, and reads from the right.
TEST(ReplayWatch, TheBarSaysWhatIsPlayedInTheViewersLanguageMirroredInArabic) {
    const Replay r = recordBotGames({"told", 5, game::DiffcultyLevel::NORMAL, 8, 1}, 1).at(0);
    // The Arabic pass proves something only if the recording is in another language, so this stops
    // the test if the default ever changes.
    ASSERT_EQ(r.start.language, game::kEnglish);
    // The file lies beside the viewer's data folder, not in it, so it outlives the emptying of
    // that folder when the second pass starts its own Program.
    const std::string file = write("told", r);
    for (const int viewer : {game::kEnglish, game::kArabic}) {
        SCOPED_TRACE(viewer);
        Program p("viewer");
        p.engine().loadSceneNow(game::SceneController::kSelectScreen);
        p.frame();
        // Set before the watch is opened, as the bar's texts are read right after open() with no
        // step between.
        game::GameManager::instance->language = viewer;
        app::ReplayWatch watch(*p.runtime);
        std::string error;
        ASSERT_TRUE(watch.open(file, error)) << error;
        const auto text = [&](const char* path) {
            return p.engine().find(path)->getComponent<eng::TextLabel>();
        };
        const std::string about = text("ReplayCanvas/replayBar/about")->text();
        const bool arabic = viewer == game::kArabic;
        // Searched for within the text, not compared whole, because the same label also carries
        // the score and the date.
        EXPECT_NE(about.find(arabic ? "\xd9\x86\xd9\x82\xd8\xb7\xd8\xa9" : "points"),
                  std::string::npos)
            << about;
        EXPECT_NE(about.find(std::to_string(r.outcome.score)), std::string::npos) << about;
        EXPECT_NE(about.find("20"), std::string::npos) << about;  // the year of the date
        eng::TextLabel* playing = text("ReplayCanvas/replayBar/playing");
        EXPECT_EQ(playing->text(), arabic ? "\xd8\xa5\xd8\xb9\xd8\xa7\xd8\xaf\xd8\xa9" : "Replay")
            << playing->text();
        EXPECT_EQ(playing->alignment(),
                  arabic ? eng::TextAlignment::Right : eng::TextAlignment::Left);
        // Mirroring moves the label as well as aligning it: its x is above zero in Arabic and must
        // be zero or less in English.
        EXPECT_EQ(playing->gameObject().layout().anchoredPosition.x > 0, arabic);
        for (int i = 0; i < 30 * 8; ++i) watch.step();
        watch.saw(key("p"));
        watch.step();
        std::string shot;
        EXPECT_TRUE(p.runtime->draw.screenshot(
            ::testing::TempDir() + (arabic ? "/replay-paused-ar.png" : "/replay-paused.png"), shot))
            << shot;
    }
}

// The button's state is read on a freshly built screen each time: hidden while the data folder is
// empty, shown once a game is kept and the screen is loaded again.
TEST(ReplayWatch, TheModeSelectionOffersTheBestGameKept) {
    Program p("offered");
    p.engine().loadSceneNow(game::SceneController::kSelectScreen);
    p.frame();
    EXPECT_FALSE(p.engine().find("watchBestDodozUdozi")->activeSelf());
    std::string error;
    // Made by hand with just a mode and an ending; the other fields keep their defaults, and that
    // is enough for keepReplay to accept it.
    Replay best;
    best.start.mode = game::LevelMode::VivarIzozi;
    best.outcome.end = game::replay::EndReason::Finished;
    ASSERT_TRUE(game::replay::keepReplay(p.folder + "/replays", best, error)) << error;
    p.engine().loadSceneNow(game::SceneController::kSelectScreen);
    p.frame();
    eng::GameObject* watch = p.engine().find("watchBestDodozUdozi");
    ASSERT_TRUE(watch->activeSelf());
    // The kept game is of one mode, so the other mode's button must stay hidden.
    EXPECT_FALSE(p.engine().find("watchBestZurezaZozezi")->activeSelf());
    EXPECT_EQ(eng::clickButton(*watch), "");
    // The click opens nothing here. It leaves the path of the best game as a request with the
    // replay system, and the test takes it from there.
    EXPECT_EQ(p.runtime->replays.takeWatchRequest(),
              game::replay::bestReplayPath(p.folder + "/replays", game::LevelMode::VivarIzozi));
}

}  // namespace
