// What became of a score, told where the player looks for it.
#include "game/online/score_status.h"

#include <algorithm>
#include <cctype>

#include "engine/core/object.h"
#include "game/core/game_manager.h"
#include "game/online/db_manager.h"
#include "game/online/score_outbox.h"
#include "game/replay/replay_system.h"

namespace game {

namespace {

bool says(const std::string& reason, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char* w) { return reason.find(w) != std::string::npos; });
}

}  // namespace

std::string ScoreStatus::refusalNote(std::string_view reason) {
    std::string r(reason);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    if (says(r, {"version"})) return "refusedVersion";
    if (says(r, {"no ticket", "without a ticket"})) return "refusedSignedOut";
    if (says(r, {"expired", "too late"})) return "refusedLate";
    if (says(r, {"longer"})) return "refusedFast";
    if (says(r, {"another", "used", "twice", "already", "before"})) return "refusedTwice";
    if (says(r, {"seed", "start", "difficulty", "does not play", "drift"})) return "refusedCheck";
    return "refusedOther";
}

std::string ScoreStatus::outboxNote(const ScoreOutbox& outbox, const std::string& ticket) {
    using State = ScoreOutbox::State;
    if (outbox.state() == State::Empty || (!ticket.empty() && outbox.ticket() != ticket)) return {};
    switch (outbox.state()) {
        case State::Sending:
        case State::Checking:
            return "checking";
        case State::Waiting:
            return "waiting";
        case State::Ranked:
            return "ranked";
        case State::Refused:
            return refusalNote(outbox.reason());
        case State::Empty:
            break;
    }
    return {};
}

std::string ScoreStatus::noteNow() {
    DBManager* db = DBManager::instance.get();
    if (!db) return {};
    const GameManager* gm = GameManager::instance.get();
    const replay::ReplaySystem* replays = replay::ReplaySystem::of(engine());
    // a game watched is no game of the player's: nothing of it goes anywhere
    if (!gm || !gm->failed || (replays && replays->playing())) {
        ended_ = false;
        return {};
    }
    const GameTicket& game = db->currentGame();
    if (!std::exchange(ended_, true)) {
        switch (game.kind) {
            case GameTicket::Kind::Ticketed: {
                // the verdict on an earlier best that no panel has shown (it came after a
                // restart, or after its own panel was left) is told on this one
                const ScoreOutbox& earlier = db->outbox();
                const bool judged = earlier.state() == ScoreOutbox::State::Ranked ||
                                    earlier.state() == ScoreOutbox::State::Refused;
                if (earlier.ticket() != game.ticket && judged && db->tellVerdict(earlier.ticket()))
                    endNote_ = outboxNote(earlier, "");
                else
                    endNote_.reset();
                break;
            }
            case GameTicket::Kind::KeptHere:
                endNote_ = db->tellKeptHere() ? "keptHere" : "";
                break;
            case GameTicket::Kind::NotReady:
                endNote_ = "notReady";
                break;
            case GameTicket::Kind::Unranked:
            case GameTicket::Kind::Untracked:
                endNote_ = "";
                break;
        }
    }
    if (endNote_) return *endNote_;
    const std::string note = outboxNote(db->outbox(), game.ticket);
    if (note == "ranked" || note.starts_with("refused")) db->tellVerdict(game.ticket);
    return note;
}

void ScoreStatus::update() {
    const std::string note = noteNow();
    if (note == shown_ || !notes) return;
    shown_ = note;
    notes->setActive(!note.empty());
    for (const auto& child : notes->children()) child->setActive(child->name() == note);
}

}  // namespace game
