// Records every game as it is played and plays a recorded one back, frame by frame.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "game/replay/replay_file.h"

namespace game::replay {

// The game as a recording sees it. The program fills it in: it reaches the screens and the
// gameplay components that this floor of the game does not know.
class Game {
  public:
    virtual ~Game() = default;
    // What the game on the screen that just opened starts from (seed and clock aside).
    virtual StartConditions startConditions() const = 0;
    // The cloud's ticket for the game on the screen that just opened, and the seed it names;
    // nothing when the game draws its own seed. Asked once a game screen.
    struct Ticket {
        std::string ticket;
        uint64_t seed = 0;
    };
    virtual std::optional<Ticket> takeTicket() { return std::nullopt; }
    // Puts the central state as a recorded game found it, as its screen opens.
    virtual void applyStart(const StartConditions& start) = 0;
    // Does what the player did: tap the prompt or an item, pause or resume.
    virtual void perform(Action action) = 0;
    // A short hash of the state that play decides: score, counters, positions.
    virtual uint32_t stateHash() const = 0;
    // The score and coins so far; the end is Left while the game goes on.
    virtual Outcome outcome() const = 0;
};

// A system of the engine: it hears of every game screen that opens, records the game on it
// (the frames' times, what the player did, a hash a second) and hands the replay over when the
// game ends. Or, given a replay, it opens the game as it was and feeds it the recorded frames.
//
// Recording reserves its buffers when a game starts, so a steady frame asks for no memory.
class ReplaySystem final : public eng::System {
  public:
    explicit ReplaySystem(eng::Engine& engine);
    ~ReplaySystem() override;

    static ReplaySystem* of(eng::Engine& engine) { return engine.system<ReplaySystem>(); }

    void setGame(Game* game) { game_ = game; }
    // Where finished recordings go (the replays folder keeps the best and the last ten); a
    // recording only happens with a folder or a hook set.
    void setFolder(std::string folder) { folder_ = std::move(folder); }
    const std::string& folder() const { return folder_; }
    void setGameVersion(std::string version) { version_ = std::move(version); }
    // Called with every finished recording, after it was kept (tests, tools).
    std::function<void(const Replay&)> onRecorded;

    // ---- the game's hooks
    // A game screen was built: a recording starts, or the playback's game opens.
    void gameScreenBuilt();
    // The game screen goes: a game still under way was left.
    void gameScreenGone();
    // The lane the controls chose this frame; in a playback the recorded one.
    int lane(int chosen);
    // An action about to happen: recorded, and true. In a playback only the recording's own
    // actions go through; what the viewer presses does not reach the game.
    bool allow(Action action);

    // ---- watching from the menus
    // Whether the mode's best game is kept, so that it can be watched.
    bool hasBest(LevelMode mode) const;
    // The player asked to watch the mode's best game; the program takes the file it names.
    void requestWatch(LevelMode mode);
    // The player asked to watch the replay file `file` (a leaderboard entry's game).
    void requestWatchFile(std::string file) { watchRequest_ = std::move(file); }
    std::string takeWatchRequest() { return std::exchange(watchRequest_, {}); }

    // ---- playback
    // Opens the recorded game: sets the clock, then `openScreen` builds its game screen.
    void startPlayback(Replay replay, const std::function<void(LevelMode)>& openScreen);
    bool playing() const { return playback_.has_value(); }
    // Ends a playback; later game screens are recorded again.
    void stopPlayback() { playback_.reset(); }
    // True once every recorded frame has run.
    bool playbackDone() const;
    // True once a second of the playback hashed otherwise than its recording: nothing the
    // frames after it do can make the game the recorded one again.
    bool playbackDrifted() const { return playback_ && playback_->firstDrift >= 0; }
    // Before each frame of a playback: the actions that came before it; returns the frame's
    // real time to pass to the engine.
    double beforePlaybackFrame();
    struct Verdict {
        Outcome outcome;   // as played back
        Outcome recorded;  // as the file has it
        bool matched = false;
        int firstDrift = -1;  // the first second whose hash differs, -1 for none
        std::string error;
    };
    // After the last frame: what the playback came to.
    Verdict finishPlayback();
    const Replay* replay() const { return playback_ ? &playback_->replay : nullptr; }
    double playbackGameTime() const { return elapsed_; }

    bool recording() const { return recording_; }

    void beginFrame() override;
    void lateUpdate() override;

  private:
    struct Playback {
        Replay replay;
        size_t next = 0;  // the frame about to run
        int firstDrift = -1;
        bool opened = false;
        bool applyAgain = false;
    };
    void startRecording();
    void endRecording(const Outcome& outcome);
    void hashSeconds();
    void recordEvent(Action action);
    std::pair<uint32_t, uint32_t> frameEvents(size_t frame) const;
    void perform(Phase phase);

    eng::Engine& engine_;
    Game* game_ = nullptr;
    std::string folder_, version_, watchRequest_;
    Replay rec_;
    bool recording_ = false, inFrame_ = false, started_ = false, captureDue_ = false;
    uint32_t pendingBefore_ = 0;  // events recorded since the last frame's updates
    double elapsed_ = 0, nextHash_ = 1;
    int lane_ = 0;
    size_t current_ = 0;  // the frame of the playback that runs
    std::optional<Playback> playback_;
    bool performing_ = false;
};

// The hooks as the game's components call them: nothing happens without a replay system.
int lane(eng::Engine& engine, int chosen);
bool allow(eng::Engine& engine, Action action);
void screenBuilt(eng::Engine& engine);
void screenGone(eng::Engine& engine);

}  // namespace game::replay
