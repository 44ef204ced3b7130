// Playing replays in a running program: the player's state kept aside, the recorded frames fed
// to the engine, the verdict reported.
#include "app/replay_playback.h"

#include <charconv>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "app/runtime.h"
#include "app/script_driver.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"
#include "engine/ui/text_label.h"
#include "game/core/game_manager.h"
#include "game/core/save_system.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/localization/localization_manager.h"
#include "game/replay/replay_folder.h"
#include "game/screens/scene_controller.h"

namespace app {

using game::replay::ReplaySystem;

namespace {
// Scene numbers for loadSceneNow, chosen by the mode of the replay in ReplayPlayer::open.
constexpr int kZurezaZozeziScreen = 4, kDodozUdoziScreen = 5;
}

// Callers may return early or drop the player without closing it; the player's state still comes
// back. After an explicit close this does nothing.
ReplayPlayer::~ReplayPlayer() {
    close();
}

// The file is read before anything is touched, so a refused file leaves the running program, or a
// replay already open, as it was. An open replay is then closed first, or its state would be kept
// aside as if it were the player's.
bool ReplayPlayer::open(const std::string& file, std::string& error) {
    game::replay::Replay replay;
    if (!game::replay::readReplay(file, replay, error)) return false;
    close();
    eng::Engine& engine = runtime_.engine;
    Kept kept;
    if (game::GameManager* gm = game::GameManager::instance.get()) {
        gm->InitializeData();  // what is kept aside is the player's record, never the defaults
        kept.record = game::PlayerData(*gm);
        kept.retry = gm->retryLevel;
        kept.play = gm->play;
    }
    // Read even without a GameManager, because the drop times in it are static and have to be
    // restored in that case too.
    kept.state = runtime_.replayGame.startConditions();
    // close restores only when kept_ holds something, so it is filled before the first change to
    // the program.
    kept_ = std::move(kept);
    game::SaveSystem::suspended = true;
    // The managers start on the mode selection, as in a game reached through the menus, and
    // the game screen then opens on the recorded clock; a game of a program that started on
    // its screen is opened that way, in a program that has shown nothing yet.
    const bool startedOnScreen = replay.start.clock.frame == 0;
    // The selection screen is skipped in one case: the recording began at frame 0 and no
    // GameManager exists yet. The frame of zero seconds runs the new scene once without moving the
    // clock.
    if (!startedOnScreen || game::GameManager::instance) {
        engine.loadSceneNow(game::SceneController::kSelectScreen);
        engine.frame(0);
    }
    // The replay is moved into the system, so it is read through runtime_.replays from here on. A
    // mode other than VivarIzozi opens the Zureza Zozezi screen.
    runtime_.replays.startPlayback(std::move(replay), [&engine](game::LevelMode mode) {
        engine.loadSceneNow(mode == game::LevelMode::VivarIzozi ? kDodozUdoziScreen
                                                                : kZurezaZozeziScreen);
    });
    return true;
}

bool ReplayPlayer::done() const {
    return runtime_.replays.playbackDone();
}

// The replay system goes first: it answers how long the frame lasts, and the engine advances by
// that time instead of the wall clock. The callers here test done() before asking for a frame.
void ReplayPlayer::frame() {
    const double dt = runtime_.replays.beforePlaybackFrame();
    runtime_.engine.frame(dt);
}

ReplaySystem::Verdict ReplayPlayer::finish() {
    return runtime_.replays.finishPlayback();
}

ReplaySystem::Verdict ReplayPlayer::check() {
    while (!done() && !runtime_.replays.playbackDrifted()) frame();
    return finish();
}

// Undoes open: playback stops first, then the player's values go back, and the title is loaded
// last so that it starts on the restored state.
void ReplayPlayer::close() {
    if (!kept_) return;
    runtime_.replays.stopPlayback();
    game::SaveSystem::suspended = false;
    const Kept kept = std::move(*kept_);
    // Emptied at once, so that a second call, such as the destructor's, returns at the top.
    kept_.reset();
    game::DropsController::minTime = kept.state.minTime;
    game::DropsController::maxTime = kept.state.maxTime;
    if (game::GameManager* gm = game::GameManager::instance.get(); gm && kept.record) {
        kept.record->applyTo(*gm);
        // Has to come before the lines below: applyStart turns tutorial and allowToConnect off for
        // a replay, and the kept record then sets them to the player's own values.
        runtime_.replayGame.applyStart(kept.state);
        gm->retryLevel = kept.retry;
        gm->play = kept.play;
        gm->tutorial = kept.record->Tutorial();
        gm->allowToConnect = kept.record->AllowToConnect();
        // The end or pause that the replay reached must not carry over into the player's next
        // game.
        gm->failed = gm->finish = gm->pauseScreenShowed = false;
    }
    runtime_.engine.time().setTimeScale(1);
    runtime_.engine.loadSceneNow(game::SceneController::kTitleScreen);
}

namespace {
// Counted in engine frames, not in window frames: 120 frames last 4 seconds at 30 a second, and
// about a quarter of that at speed x4.
constexpr int kEndFrames = 30 * 4;  // the end of the game stays this long
}

bool ReplayWatch::open(const std::string& file, std::string& error) {
    // the bar speaks the viewer's language, whichever the game was played in
    const game::GameManager* gm = game::GameManager::instance.get();
    // Read before the replay opens, because applyStart puts the recorded language into the same
    // field. Without a GameManager the bar is in English.
    viewerArabic_ = gm && game::rightToLeft(gm->language);
    if (!player_.open(file, error)) return false;
    // The bar is built on the game screen that open has just loaded. With no active scene it is
    // not built, which is why its parts are tested before use.
    if (eng::Scene* screen = runtime_.engine.activeScene())
        bar_ = content::replayBar(*screen, viewerArabic_);
    describe(file);
    show();
    return true;
}

// Names the language file outright, since the game's current language during a replay is the
// recorded one.
std::string ReplayWatch::text(const char* key, const std::string& fallback) const {
    game::LocalizationManager* texts = game::LocalizationManager::instance.get();
    const std::string* found =
        texts ? texts->findIn(viewerArabic_ ? "ar.json" : "en.json", key) : nullptr;
    return found ? *found : fallback;
}

// "Zureza Zozezi: 2160 points, 2027-01-04": the mode, the recorded score and the day the game
// was kept (its file's date, in UTC).
void ReplayWatch::describe(const std::string& file) {
    const game::replay::Replay* replay = runtime_.replays.replay();
    if (!replay || !bar_.about) return;
    const bool fruit = replay->start.mode == game::LevelMode::VivarIzozi;
    std::string line = text("replay.about", "{mode}: {score} points, {date}");
    std::string date;
    std::error_code ec;
    // With an error code the call does not throw; if the date cannot be read, the line is shown
    // with an empty one.
    const auto written = std::filesystem::last_write_time(file, ec);
    if (!ec) {
        const std::time_t t =
            std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
        std::tm utc{};
        char day[16];
        if (gmtime_r(&t, &utc) && std::strftime(day, sizeof day, "%Y-%m-%d", &utc)) date = day;
    }
    // Replaces the first occurrence of a field and skips one that is absent, so a translation may
    // reorder the fields or leave some out.
    auto put = [&line](const char* field, const std::string& value) {
        if (const size_t at = line.find(field); at != std::string::npos)
            line.replace(at, std::strlen(field), value);
    };
    put("{mode}", text(fruit ? "modes.dodozUdozi" : "modes.zurezaZozezi",
                       fruit ? "Dodoz Udozi" : "Zureza Zozezi"));
    put("{score}", std::to_string(replay->outcome.score));
    // The two characters are the left-to-right isolate and its end. They keep the digits and
    // dashes in order inside a right-to-left line.
    put("{date}", "\u2066" + date + "\u2069");  // year first, in Arabic too
    bar_.about->setText(line);
    if (bar_.playing) bar_.playing->setText(text("replay.playing", "Replay"));
    if (bar_.paused) bar_.paused->setText(text("replay.paused", "Paused"));
    if (bar_.leave) bar_.leave->setText(text("replay.leave", "Leave"));
}

// Only notes what the viewer wants in paused_, speed_ and leave_; step acts on it at the next
// window frame, and the owner reads leave_ through over().
void ReplayWatch::saw(const eng::WindowEvent& e) {
    auto hit = [&e](eng::GameObject* o) {
        // A part of the bar that is missing or has no screen rectangle cannot be hit.
        const auto rect = o ? eng::screenRect(*o) : std::nullopt;
        return rect && rect->contains(e.pointer);
    };
    if (e.kind == eng::WindowEvent::Kind::KeyDown) {
        if (e.key == "space" || e.key == "p") paused_ = !paused_;
        if (e.key == "1" || e.key == "2" || e.key == "4") speed_ = e.key[0] - '0';
        if (e.key == "escape" || e.key == "backspace") leave_ = true;
    } else if (e.kind == eng::WindowEvent::Kind::PointerDown) {
        if (hit(bar_.pauseButton)) paused_ = !paused_;
        // Steps 1, 2, 4 and back to 1.
        if (hit(bar_.speedButton)) speed_ = speed_ == 4 ? 1 : speed_ * 2;
        if (hit(bar_.leaveButton)) leave_ = true;
    }
    show();
}

// The flags are tested before each of the speed_ rounds, so leaving takes effect within one step.
// At x4 with two recorded frames left, two rounds play them and the other two run the end of the
// game.
void ReplayWatch::step() {
    show();  // the game screen may have come anew
    for (int i = 0; i < speed_ && !paused_ && !leave_; ++i) {
        if (!player_.done()) {
            player_.frame();
            continue;
        }
        // finish is asked for once, on the first round after the last recorded frame; later rounds
        // just keep the end on screen.
        if (!judged_) {
            judged_ = true;
            const auto v = player_.finish();
            if (v.matched)
                eng::Log::info("the replay played as it was recorded");
            else
                eng::Log::warning("the replay drifted from its recording at second " +
                                  std::to_string(v.firstDrift));
        }
        if (++endFrames_ > kEndFrames) leave_ = true;
        // No recorded frame lengths are left, so the end runs at the nominal rate: 1/30 of a
        // second for a target of 30.
        runtime_.engine.frame(1.0 / runtime_.engine.time().targetFrameRate());
    }
}

// Sets everything from the current flags, so it can be called at any time and as often as needed.
// Repeating it in step also hides the pause button of a screen loaded since.
void ReplayWatch::show() {
    if (bar_.playing) bar_.playing->gameObject().setActive(!paused_);
    if (bar_.paused) bar_.paused->gameObject().setActive(paused_);
    if (bar_.pauseSymbol) bar_.pauseSymbol->setText(paused_ ? "\u25B6" : "II");
    if (bar_.speed) bar_.speed->setText(speed_ == 4 ? "x4" : speed_ == 2 ? "x2" : "x1");
    // the game's own pause button is the viewer's no more: the bar's pauses the replay
    if (const game::LevelController* level = game::LevelController::instance.get())
        if (level->pauseBtn) level->pauseBtn->gameObject().setActive(false);
}

namespace {

wire::PlayedOutcome played(const game::replay::Outcome& o) {
    return {.score = o.score,
            .coins = o.coins,
            .end = game::replay::name(o.end),
            .gameTime = o.gameTime};
}

}  // namespace

wire::VerdictLine verdictLine(const ReplaySystem::Verdict& v) {
    wire::VerdictLine line{.matched = v.matched, .played = played(v.outcome), .error = v.error};
    // A negative firstDrift means no drift was found. Second 0 is a real answer: it is reported as
    // drift 0 together with the recorded outcome.
    if (v.firstDrift >= 0) {
        line.drift = v.firstDrift;
        line.recorded = played(v.recorded);
    }
    return line;
}

void muteForChecking(Runtime& runtime) {
    runtime.engine.removeSystem(&runtime.audio);
}

namespace {

// Whose game the replay holds and of which mode, beside its verdict.
void addStart(wire::VerdictLine& line, const Runtime& runtime) {
    // Needs the playback still open, so callers use it before their ReplayPlayer goes out of scope
    // and closes.
    const game::replay::Replay* replay = runtime.replays.replay();
    if (!replay) return;
    line.playerId = replay->start.playerId;
    line.mode =
        replay->start.mode == game::LevelMode::VivarIzozi ? wire::kDodozUdozi : wire::kZurezaZozezi;
}

}  // namespace

// Prints one JSON line to out in either case; a refused file also gets a message on err. The exit
// status is derived from that same line, so the two agree.
int checkReplay(Runtime& runtime, const std::string& file, std::ostream& out, std::ostream& err) {
    muteForChecking(runtime);
    ReplayPlayer player(runtime);
    std::string error;
    if (!player.open(file, error)) {
        wire::VerdictLine refused;
        refused.error = error;
        out << wire::toJson(refused).dump() << '\n';
        err << "yumbler: " << error << '\n';
        return wire::exitStatus(refused);
    }
    wire::VerdictLine line = verdictLine(player.check());
    addStart(line, runtime);
    out << wire::toJson(line).dump() << '\n';
    return wire::exitStatus(line);
}

// Adds the replay and ticket commands. Both keep a reference to runtime, which has to outlive the
// driver's use of them.
void addReplayCommand(ScriptDriver& driver, Runtime& runtime) {
    driver.addCommand("replay", [&runtime](const ScriptDriver::Args& args, nlohmann::json& answer) {
        if (args.size() != 1) return std::string("usage: replay FILE");
        // Local to the command, so its destructor has restored the player's state and loaded the
        // title by the time the answer goes out.
        ReplayPlayer player(runtime);
        std::string error;
        if (!player.open(args[0], error)) return error;
        wire::VerdictLine line = verdictLine(player.check());
        // An error in the verdict fails the command. A drift does not: the answer stays ok and
        // tells it through its matched and drift fields.
        if (!line.error.empty()) return line.error;
        addStart(line, runtime);
        // Merges the verdict into the answer, which already holds "ok".
        answer.update(wire::toJson(line));
        return std::string();
    });
    // a ticket from the cloud that a script fetched itself, for the next game screen to be
    // played on: the cloud still ranks the game only for the ticket's own player, once
    driver.addCommand("ticket", [&runtime](const ScriptDriver::Args& args, nlohmann::json&) {
        std::uint64_t seed = 0;
        const auto [end, ec] =
            args.size() == 2
                ? std::from_chars(args[1].data(), args[1].data() + args[1].size(), seed)
                : std::from_chars_result{nullptr, std::errc::invalid_argument};
        // The count is tested first, so args[1] is not touched when absent. The whole word must be
        // a number: "12x" parses as 12 but stops before its end, "-1" is no unsigned number, and
        // one too large for 64 bits sets ec.
        if (args.size() != 2 || args[0].empty() || ec != std::errc() ||
            end != args[1].data() + args[1].size())
            return std::string("usage: ticket TICKET SEED");
        // Replaces a ticket handed earlier that no game screen has taken yet.
        runtime.replayGame.handTicket({args[0], seed});
        return std::string();
    });
}

}  // namespace app
