// Recording a game frame by frame and feeding a recorded one back to the engine.
#include "game/replay/replay_system.h"

#include <filesystem>

#include "engine/core/log.h"
#include "game/replay/replay_folder.h"

namespace game::replay {

namespace {
// A game of ten minutes at 30 frames a second fits without growing the buffers.
constexpr size_t kReservedFrames = 30 * 60 * 10;
constexpr size_t kReservedEvents = 4096;
constexpr size_t kReservedHashes = 60 * 10;
constexpr double kTimeEpsilon = 1e-9;

bool isLane(Action a) {
    return a >= Action::LaneLeft;
}
int laneOf(Action a) {
    return a == Action::LaneLeft ? 1 : a == Action::LaneRight ? -1 : 0;
}
Action laneAction(int lane) {
    return lane > 0 ? Action::LaneLeft : lane < 0 ? Action::LaneRight : Action::LaneCentre;
}
}  // namespace

ReplaySystem::ReplaySystem(eng::Engine& engine) : engine_(engine) {
    engine.addSystem(this);
}

ReplaySystem::~ReplaySystem() {
    // a game under way when the program closes is kept as one that was left
    gameScreenGone();
    engine_.removeSystem(this);
}

void ReplaySystem::gameScreenBuilt() {
    if (playback_) {
        if (playback_->opened || !game_) return;
        playback_->opened = true;
        playback_->applyAgain = true;
        game_->applyStart(playback_->replay.start);
        engine_.random().seed(playback_->replay.start.seed);
        return;
    }
    gameScreenGone();
    if (game_ && (!folder_.empty() || onRecorded)) startRecording();
}

void ReplaySystem::startRecording() {
    rec_.frames.clear();
    rec_.events.clear();
    rec_.hashes.clear();
    rec_.frames.reserve(kReservedFrames);
    rec_.events.reserve(kReservedEvents);
    rec_.hashes.reserve(kReservedHashes);
    rec_.start = game_->startConditions();
    // every game draws from a source of its own seed, so that it can be drawn again: the seed
    // of the cloud's ticket when one came in time, else one of the game's own
    if (std::optional<Game::Ticket> ticket = game_->takeTicket()) {
        rec_.start.seed = ticket->seed;
        rec_.start.ticket = std::move(ticket->ticket);
    } else {
        rec_.start.seed = engine_.random().bits();
    }
    engine_.random().seed(rec_.start.seed);
    rec_.start.clock = engine_.time().state();
    rec_.gameVersion = version_;
    recording_ = captureDue_ = true;
    started_ = inFrame_ = false;
    pendingBefore_ = 0;
    elapsed_ = 0;
    nextHash_ = 1;
    lane_ = 0;
}

void ReplaySystem::gameScreenGone() {
    if (!recording_ || !game_) return;
    if (!started_) {
        recording_ = false;  // left before the game began: no game to keep
        return;
    }
    Outcome o = game_->outcome();
    o.end = EndReason::Left;
    endRecording(o);
}

void ReplaySystem::endRecording(const Outcome& outcome) {
    hashSeconds();  // as a playback does after its last frame
    recording_ = false;
    // actions after the last frame never reached a frame of the game
    rec_.events.resize(rec_.frames.empty() ? 0 : rec_.frames.back().eventsEnd);
    rec_.outcome = outcome;
    rec_.outcome.gameTime = elapsed_;
    rec_.finalHash = game_->stateHash();
    if (!folder_.empty()) {
        std::string error;
        if (!keepReplay(folder_, rec_, error)) eng::Log::warning("replay not kept: " + error);
    }
    if (onRecorded) onRecorded(rec_);
}

int ReplaySystem::lane(int chosen) {
    if (playback_) return lane_;
    if (recording_ && chosen != lane_) {
        lane_ = chosen;
        recordEvent(laneAction(chosen));
    }
    return chosen;
}

bool ReplaySystem::allow(Action action) {
    if (playback_) return performing_;
    if (!recording_) return true;
    if (action == Action::Start) started_ = true;
    recordEvent(action);
    return true;
}

void ReplaySystem::recordEvent(Action action) {
    rec_.events.push_back({action, inFrame_ ? Phase::InFrame : Phase::BeforeFrame});
    if (inFrame_) rec_.frames.back().eventsEnd = uint32_t(rec_.events.size());
}

void ReplaySystem::hashSeconds() {
    while (elapsed_ + kTimeEpsilon >= nextHash_) {
        const uint32_t h = game_->stateHash();
        const size_t second = size_t(nextHash_) - 1;
        nextHash_ += 1;
        if (!playback_) {
            rec_.hashes.push_back(h);
            continue;
        }
        const auto& hashes = playback_->replay.hashes;
        if (playback_->firstDrift < 0 && (second >= hashes.size() || hashes[second] != h))
            playback_->firstDrift = int(second) + 1;
    }
}

void ReplaySystem::beginFrame() {
    const eng::Time& t = engine_.time();
    if (playback_) {
        if (!playback_->opened || !game_) return;
        hashSeconds();
        const auto [begin, end] = frameEvents(current_);
        for (uint32_t i = begin; i < end; ++i)
            if (const Action a = playback_->replay.events[i].action; isLane(a)) lane_ = laneOf(a);
        elapsed_ += t.deltaTime();
        return;
    }
    if (!recording_) return;
    hashSeconds();
    if (const Outcome o = game_->outcome(); o.end != EndReason::Left) return endRecording(o);
    rec_.frames.push_back({t.realDeltaTime(), uint32_t(rec_.events.size())});
    elapsed_ += t.deltaTime();
    inFrame_ = true;
}

// A program that starts on a game screen loads the player's record in the screen's first
// frame: what the game starts from is read once that frame has run its start-ups, and put back
// at the same point of a playback.
void ReplaySystem::lateUpdate() {
    inFrame_ = false;
    if (recording_ && captureDue_) {
        captureDue_ = false;
        StartConditions later = game_->startConditions();
        later.seed = rec_.start.seed;
        later.ticket = rec_.start.ticket;
        later.clock = rec_.start.clock;
        later.minTime = rec_.start.minTime;
        later.maxTime = rec_.start.maxTime;
        rec_.start = std::move(later);
    }
    if (!playback_ || !playback_->opened || !game_) return;
    if (playback_->applyAgain) {
        playback_->applyAgain = false;
        game_->applyStart(playback_->replay.start);
    }
    perform(Phase::InFrame);
}

std::pair<uint32_t, uint32_t> ReplaySystem::frameEvents(size_t frame) const {
    const auto& frames = playback_->replay.frames;
    if (frame >= frames.size()) return {0, 0};
    return {frame ? frames[frame - 1].eventsEnd : 0, frames[frame].eventsEnd};
}

void ReplaySystem::perform(Phase phase) {
    const auto [begin, end] = frameEvents(current_);
    performing_ = true;
    for (uint32_t i = begin; i < end; ++i) {
        const Event e = playback_->replay.events[i];
        if (!isLane(e.action) && e.phase == phase) game_->perform(e.action);
    }
    performing_ = false;
}

void ReplaySystem::startPlayback(Replay replay, const std::function<void(LevelMode)>& openScreen) {
    recording_ = false;
    const LevelMode mode = replay.start.mode;
    engine_.restoreTime(replay.start.clock);
    playback_ = Playback{std::move(replay)};
    elapsed_ = 0;
    nextHash_ = 1;
    lane_ = 0;
    current_ = 0;
    openScreen(mode);
}

bool ReplaySystem::playbackDone() const {
    return !playback_ || playback_->next >= playback_->replay.frames.size();
}

double ReplaySystem::beforePlaybackFrame() {
    if (playbackDone()) return 0;
    current_ = playback_->next++;
    if (game_ && playback_->opened) perform(Phase::BeforeFrame);
    return playback_->replay.frames[current_].realDelta;
}

ReplaySystem::Verdict ReplaySystem::finishPlayback() {
    Verdict v;
    if (!playback_ || !game_) {
        v.error = "no replay is playing";
        return v;
    }
    if (!playback_->opened) {
        v.error = "the replay's game screen did not open";
        return v;
    }
    hashSeconds();
    const Replay& r = playback_->replay;
    v.outcome = game_->outcome();
    v.outcome.gameTime = elapsed_;
    v.recorded = r.outcome;
    v.firstDrift = playback_->firstDrift;
    // A game left through the pause screen was left by a button the recording does not replay
    // (it resets the score level on its way out): its state at the end is not compared.
    const bool left = r.outcome.end == EndReason::Left;
    const bool same = v.outcome == r.outcome && (left || game_->stateHash() == r.finalHash) &&
                      size_t(nextHash_) - 1 == r.hashes.size();
    if (v.firstDrift < 0 && !same) v.firstDrift = int(nextHash_);  // it differs at the end
    v.matched = v.firstDrift < 0;
    return v;
}

bool ReplaySystem::hasBest(LevelMode mode) const {
    std::error_code ec;
    return !folder_.empty() && std::filesystem::is_regular_file(bestReplayPath(folder_, mode), ec);
}

void ReplaySystem::requestWatch(LevelMode mode) {
    if (hasBest(mode)) watchRequest_ = bestReplayPath(folder_, mode);
}

int lane(eng::Engine& engine, int chosen) {
    ReplaySystem* r = ReplaySystem::of(engine);
    return r ? r->lane(chosen) : chosen;
}

bool allow(eng::Engine& engine, Action action) {
    ReplaySystem* r = ReplaySystem::of(engine);
    return !r || r->allow(action);
}

void screenBuilt(eng::Engine& engine) {
    if (ReplaySystem* r = ReplaySystem::of(engine)) r->gameScreenBuilt();
}

void screenGone(eng::Engine& engine) {
    if (ReplaySystem* r = ReplaySystem::of(engine)) r->gameScreenGone();
}

}  // namespace game::replay
