// Playing a replay file back: checked headless, watched in the window, or from a script.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "content/prefabs/replay_controls.h"
#include "engine/platform/window/window.h"
#include "game/core/player_data.h"
#include "game/replay/replay_system.h"
#include "wire/verdict_line.h"

namespace app {

struct Runtime;
class ScriptDriver;

// Plays one replay in a running program. It keeps the player's own state aside and puts it
// back at the end, writes no save file and uploads nothing while it plays.
class ReplayPlayer {
  public:
    explicit ReplayPlayer(Runtime& runtime) : runtime_(runtime) {}
    ~ReplayPlayer();

    // Reads FILE and opens its game; false with `error` when the file is refused.
    bool open(const std::string& file, std::string& error);
    bool done() const;
    // Runs the next recorded frame.
    void frame();
    // After the last frame: the outcome and whether it matched. The replay still holds the
    // game (the window shows its end) until `close`.
    game::replay::ReplaySystem::Verdict finish();
    // Runs the recorded frames to the last one, or to the first second that drifted (a check
    // plays no further than that), and finishes.
    game::replay::ReplaySystem::Verdict check();
    // Gives the player's own state back; the program goes on from the title.
    void close();

  private:
    struct Kept {
        std::optional<game::PlayerData> record;
        game::replay::StartConditions state;
        bool retry = false, play = false;
    };
    Runtime& runtime_;
    std::optional<Kept> kept_;
};

// A replay watched in the window: Space or P pauses, 1, 2 and 4 set the speed (its button steps
// through them), Escape or Backspace leaves, and the end stays on screen a few seconds before
// the title comes back. None of the viewer's input reaches the game.
class ReplayWatch {
  public:
    explicit ReplayWatch(Runtime& runtime) : runtime_(runtime), player_(runtime) {}
    bool open(const std::string& file, std::string& error);
    void saw(const eng::WindowEvent& event);
    // One frame of the window: as many recorded frames as the speed says, none while paused.
    void step();
    bool over() const { return leave_; }

  private:
    void show();
    void describe(const std::string& file);
    // The key's text in the viewer's language, else `fallback`.
    std::string text(const char* key, const std::string& fallback) const;
    Runtime& runtime_;
    ReplayPlayer player_;
    content::ReplayBar bar_;
    bool viewerArabic_ = false;
    int speed_ = 1;
    bool paused_ = false, leave_ = false, judged_ = false;
    int endFrames_ = 0;
};

// The verdict as the program prints it, with "drift", the first second that differs, and the
// recorded outcome when it drifted.
wire::VerdictLine verdictLine(const game::replay::ReplaySystem::Verdict& verdict);

// A check needs no sound: the silent mixer's voices (a third of a headless frame) stop being
// kept, for the rest of the program. Nothing that play decides reads them.
void muteForChecking(Runtime& runtime);

// `yumbler --headless --replay FILE`: exit 0 matched, 3 drifted, 2 refused. The line also
// names the recorded player ("playerId") and the mode ("zureza-zozezi", "dodoz-udozi").
int checkReplay(Runtime& runtime, const std::string& file, std::ostream& out, std::ostream& err);

// The driver's `replay FILE`: plays FILE through, answers the verdict, then the title shows.
void addReplayCommand(ScriptDriver& driver, Runtime& runtime);

}  // namespace app
