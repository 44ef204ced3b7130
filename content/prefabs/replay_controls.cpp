// The watch buttons of the mode selection and the replay bar.
#include "content/prefabs/replay_controls.h"

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "game/core/types.h"
#include "game/replay/replay_system.h"

namespace content {

namespace {

const eng::Color kWhite{1, 1, 1, 1};

// Shows its button only while the mode's best game is kept.
struct WatchBest : eng::Component {
    game::LevelMode mode = game::LevelMode::VivureVorira;
    // The check is made here alone, so a best game kept or lost later leaves the button as it is.
    // Without a replay system the button is hidden too.
    void start() override {
        const auto* replays = game::replay::ReplaySystem::of(engine());
        gameObject().setActive(replays && replays->hasBest(mode));
    }
    void Watch() {
        // Only files a request and looks the replay system up afresh; with none present, the press
        // does nothing.
        if (auto* replays = game::replay::ReplaySystem::of(engine())) replays->requestWatch(mode);
    }
};

}  // namespace

void watchBestButtons(eng::Scene& scene, eng::GameObject* canvas) {
    struct Mode {
        const char* name;
        game::LevelMode mode;
        float x;
        const char* art;
    };
    // Each button is 410 wide, so centres at -215 and 215 give spans of -420 to -10 and 10 to 420,
    // a gap of 20.
    for (const Mode& m :
         {Mode{"watchBestZurezaZozezi", game::LevelMode::VivureVorira, -215, "item1"},
          Mode{"watchBestDodozUdozi", game::LevelMode::VivarIzozi, 215, "lucky_amulet"}}) {
        eng::Button* b = button(scene, m.name, canvas, {m.x, -540}, {410, 130});
        image(scene, "icon", &b->gameObject(), {-150, 0}, {90, 90}, m.art);
        localized(label(scene, "caption", &b->gameObject(), {40, 0}, {300, 110}, "Watch best", 48,
                        eng::TextAlignment::Center, kWhite),
                  "replay.watchBest");
        auto* watch = b->gameObject().addComponent<WatchBest>();
        // Must be set before start() reads it: with the default mode left in place, the second
        // button would check and play the first one's game.
        watch->mode = m.mode;
        b->onClick.add([w = eng::Ref<WatchBest>(watch)] {
            if (w) w->Watch();
        });
    }
}

// The returned struct only points at objects that belong to the scene, so its pointers are good
// only while the replay canvas exists.
ReplayBar replayBar(eng::Scene& scene, bool arabic) {
    ReplayBar bar;
    eng::GameObject* canvas = scene.create("ReplayCanvas");
    canvas->addComponent<eng::Canvas>()->sortOrder = 90;  // above the pause screen
    // below the score line, clear of the pause button and the coins
    eng::GameObject* strip =
        image(scene, "replayBar", canvas, {0, 450}, {1080, 210}, "", {0.1f, 0.05f, 0.2f, 0.8f});
    // Multiplies the x of everything in the lower row: "playing" sits at -330, or at 330 in
    // Arabic, and the leave button at 440 or -440. The "about" line is centred, so only its
    // alignment changes.
    const float side = arabic ? -1.f : 1.f;  // Arabic reads from the right
    const eng::TextAlignment start =
        arabic ? eng::TextAlignment::Right : eng::TextAlignment::Left;
    bar.about = label(scene, "about", strip, {0, 58}, {1000, 76}, "", 42, start, kWhite);
    bar.playing = label(scene, "playing", strip, {-330 * side, -30}, {380, 110}, "Replay", 56,
                        start, kWhite);
    // Shares the place of "playing", so just one of the two may be active at a time; the bar
    // starts with this one hidden.
    bar.paused = label(scene, "paused", strip, {-330 * side, -30}, {380, 110}, "Paused", 56,
                       start, kWhite);
    bar.paused->gameObject().setActive(false);
    eng::Button* pause = button(scene, "replayPause", strip, {40 * side, -30}, {200, 120}, "button",
                                "II");
    bar.pauseButton = &pause->gameObject();
    // Found by the child name "caption" and used unchecked, so button() has to keep giving its
    // label that name.
    bar.pauseSymbol = bar.pauseButton->findChild("caption")->getComponent<eng::TextLabel>();
    eng::Button* speed =
        button(scene, "replaySpeed", strip, {260 * side, -30}, {200, 120}, "button", "x1");
    bar.speedButton = &speed->gameObject();
    bar.speed = bar.speedButton->findChild("caption")->getComponent<eng::TextLabel>();
    eng::Button* leave =
        button(scene, "replayLeave", strip, {440 * side, -30}, {150, 120}, "button");
    bar.leave = label(scene, "caption", &leave->gameObject(), {0, 0}, {140, 100}, "Leave", 40,
                      eng::TextAlignment::Center, kWhite);
    bar.leaveButton = &leave->gameObject();
    return bar;
}

}  // namespace content
