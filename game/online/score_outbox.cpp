// Sending a new best game until it is ranked or refused, across runs.
#include "game/online/score_outbox.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/storage/file_io.h"
#include "game/online/backoff.h"
#include "game/online/db_manager.h"
#include "game/online/services.h"
#include "services/games_client.h"
#include "wire/base64url.h"
#include "wire/replay_header.h"

namespace game {

using nlohmann::json;
using Kind = svc::ScoreAnswer::Kind;

namespace {

std::string textOf(const json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void ScoreOutbox::load(const std::string& dataFolder) {
    path_ = dataFolder + "/" + kFile;
    std::error_code ec;
    // a replay in base64 takes a third more than the largest file a game can have
    if (const auto size = std::filesystem::file_size(path_, ec);
        !ec && size > 2 * wire::replay::kMaxFileBytes)
        return eng::Log::warning(std::string(kFile) + " is too large to be a kept game");
    const std::optional<std::string> text = eng::readFile(path_);
    if (!text) return;
    const json kept = json::parse(*text, nullptr, false);
    if (!kept.is_object()) return eng::Log::warning(std::string(kFile) + " is not a record");
    lastSent_ = textOf(kept, "lastSent");
    const auto pending = kept.find("pending");
    if (pending == kept.end() || !pending->is_object()) return;
    Pending p{textOf(*pending, "account"), textOf(*pending, "ticket"), "", textOf(*pending, "id")};
    if (const auto claimed = pending->find("claimed");
        claimed != pending->end() && claimed->is_number_integer())
        p.claimed = claimed->get<std::int64_t>();
    const std::optional<std::string> replay = wire::fromBase64url(textOf(*pending, "replay"));
    if (p.account.empty() || p.ticket.empty() || !replay || replay->empty())
        return eng::Log::warning(std::string(kFile) + ": the game kept is not whole");
    p.replay = *replay;
    ticket_ = p.ticket;
    state_ = p.id.empty() ? State::Waiting : State::Checking;
    pending_ = std::move(p);
}

void ScoreOutbox::submit(std::string replay, const std::string& account, const std::string& ticket,
                         std::int64_t claimed) {
    if (ticket.empty() || ticket == lastSent_ || (pending_ && pending_->ticket == ticket)) return;
    pending_ = Pending{account, ticket, std::move(replay), "", claimed};
    ticket_ = ticket;
    reason_.clear();
    state_ = State::Sending;
    failures_ = polls_ = 0;
    nextTry_ = 0;
    store();
}

void ScoreOutbox::keep(eng::Engine& engine, const std::string& account, double now) {
    if (!due(now) || account.empty() || account != pending_->account) return;
    busy_ = true;
    const bool force = std::exchange(forceToken_, false);
    std::weak_ptr<int> alive = alive_;
    eng::Engine* e = &engine;
    freshIdToken(
        engine,
        [this, alive, e](bool ok) {
            if (alive.expired()) return;
            if (!ok) {
                busy_ = false;
                return later(e->time().realTime());
            }
            send(*e);
        },
        force);
}

void ScoreOutbox::send(eng::Engine& engine) {
    OnlineServices* services = OnlineServices::of(engine);
    if (!services || !services->games) {
        busy_ = false;
        return later(engine.time().realTime());
    }
    std::weak_ptr<int> alive = alive_;
    eng::Engine* e = &engine;
    auto done = [this, alive, e,
                 ticket = pending_->ticket](const svc::Result<svc::ScoreAnswer>& r) {
        if (alive.expired() || r.canceled()) return;
        busy_ = false;
        // a newer best took its place meanwhile: this answer is about a game no longer kept
        if (!pending_ || pending_->ticket != ticket) return;
        answered(r.value, r.error, e->time().realTime());
    };
    if (pending_->id.empty()) {
        state_ = failures_ ? State::Waiting : State::Sending;
        services->games->sendScoreReplay(pending_->replay, currentIdToken(), std::move(done));
    } else {
        services->games->readScoreVerdict(pending_->id, currentIdToken(), std::move(done));
    }
}

void ScoreOutbox::answered(const svc::ScoreAnswer& answer, const std::string& error, double now) {
    switch (answer.kind) {
        case Kind::Taken:
            if (answer.verdict.status == wire::ScoreVerdict::Status::Ranked)
                return settle(State::Ranked, "", answer.verdict.score);
            if (pending_->id != answer.verdict.id) {  // just taken: its verdict comes soon
                pending_->id = answer.verdict.id;
                polls_ = 0;
                store();
            }
            state_ = State::Checking;
            failures_ = 0;
            nextTry_ = now + backoffSeconds(++polls_, kFirstPoll, kLastPoll);
            return;
        case Kind::Refused:
            eng::Log::warning("the best game was refused for the leaderboard: " +
                              (answer.verdict.reason.empty() ? error : answer.verdict.reason));
            return settle(State::Refused, answer.verdict.reason, 0);
        case Kind::Forgotten:
            // its ticket was used when it was taken, so sent again it would only be refused:
            // a verdict the service no longer keeps (a week on) is not asked after any more
            eng::Log::warning("the verdict on the best game is no longer kept: " + error);
            return settle(State::Empty, "", 0);
        case Kind::Unauthorized:
            forceToken_ = true;
            break;
        case Kind::Later:
            break;
    }
    if (!error.empty()) eng::Log::warning("the best game is to be sent again: " + error);
    later(now);
}

void ScoreOutbox::later(double now) {
    if (pending_ && pending_->id.empty()) state_ = State::Waiting;
    nextTry_ = now + backoffSeconds(++failures_, kFirstRetry, kLastRetry);
}

void ScoreOutbox::settle(State state, std::string reason, std::int64_t score) {
    if (state != State::Empty)
        eng::Log::info(std::string("the best game was ") +
                       (state == State::Ranked ? "ranked at " + std::to_string(score) : "refused"));
    lastSent_ = pending_->ticket;
    pending_.reset();
    state_ = state;
    reason_ = std::move(reason);
    score_ = score;
    store();
}

void ScoreOutbox::store() {
    if (path_.empty()) return;
    json kept = {{"lastSent", lastSent_}};
    if (pending_)
        kept["pending"] = {{"account", pending_->account},
                           {"ticket", pending_->ticket},
                           {"claimed", pending_->claimed},
                           {"id", pending_->id},
                           {"replay", wire::base64url(pending_->replay)}};
    writer_.write(path_, kept.dump());
    for (const eng::BackgroundWriter::Failure& f : writer_.takeFailures())
        eng::Log::warning("the best game could not be kept: " + f.error);
}

}  // namespace game
