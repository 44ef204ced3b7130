// A test double of the games service: whether it authenticates, the code and name it hands out,
// the ranked board it answers, the tickets it hands out and what it says to replays sent.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/games_client.h"
#include "tests/support/fake_deliveries.h"

namespace svc::testing {

// A games service whose answers a test sets: whether authentication works, the server auth
// code it then hands out (one per authentication, numbered when `code` is empty) and the
// player's name.
class FakeGamesClient final : public GamesClient {
  public:
    bool succeed = true;
    std::string code;  // the auth code handed out; empty makes "code-N"
    bool emptyCode = false;
    std::string name = "Player";
    int authentications = 0;
    int signOuts = 0;
    // Whether it ranks scores, and the ranked board it answers (a fault without one).
    bool ranks = false;
    std::optional<wire::RankedBoard> rankedBoard;
    std::vector<std::string> rankedReads;    // the ID token of each ranked read
    std::vector<std::string> rankedPeriods;  // and the period it read
    // The replays it serves, by player id.
    std::map<std::string, std::string> replays;
    std::vector<std::string> replayReads;

    void authenticate(std::function<void(bool)> done) override {
        ++authentications;
        deliveries_.push([this, done = std::move(done)] {
            if (succeed) {
                signedIn_ = true;
                current_ = emptyCode       ? std::string()
                           : !code.empty() ? code
                                           : "code-" + std::to_string(authentications);
            }
            done(succeed);
        });
    }
    std::string serverAuthCode() const override { return signedIn_ ? current_ : std::string(); }
    std::string userName() const override { return signedIn_ ? name : std::string(); }
    void signOut() override {
        ++signOuts;
        signedIn_ = false;
        current_.clear();
    }

    bool ranksScores() const override { return ranks; }
    void readRankedBoard(std::int64_t, std::int64_t, const std::string& idToken,
                         Callback<wire::RankedBoard> done) override {
        rankedReads.push_back(idToken);
        rankedPeriods.push_back(periodName(rankedPeriod()));
        deliveries_.push([this, done = std::move(done)] {
            done(rankedBoard ? Result<wire::RankedBoard>::done(*rankedBoard)
                             : Result<wire::RankedBoard>::fault("no board"));
        });
    }

    void readReplay(const std::string& playerId, Callback<std::string> done) override {
        replayReads.push_back(playerId);
        deliveries_.push([this, playerId, done = std::move(done)] {
            const auto it = replays.find(playerId);
            done(it != replays.end() ? Result<std::string>::done(it->second)
                                     : Result<std::string>::fault("404: no replay"));
        });
    }

    // Tickets: handed out with seeds from `nextSeed` on, unless `ticketsFail` or `noTickets`; while
    // `holdTickets` is set the answers wait until it is cleared.
    bool ticketsFail = false;
    bool noTickets = false;  // a cloud of an earlier version
    bool holdTickets = false;
    std::uint64_t nextSeed = 1000;
    std::int64_t ticketLife = 3600;           // seconds from issue to expiry
    std::vector<std::string> ticketRequests;  // the ID token of each
    std::vector<wire::Ticket> ticketsIssued;

    void requestTicket(const std::string& idToken, Callback<wire::Ticket> done) override {
        ticketRequests.push_back(idToken);
        held_.push_back([this, done = std::move(done)] {
            if (ticketsFail) return done(Result<wire::Ticket>::fault("HTTP 429"));
            if (noTickets) return done(Result<wire::Ticket>::done({}));
            const std::int64_t issued = 1'800'000'000 + std::int64_t(ticketsIssued.size());
            wire::Ticket t{"ticket-" + std::to_string(ticketsIssued.size() + 1), nextSeed++, issued,
                           issued + ticketLife};
            ticketsIssued.push_back(t);
            done(Result<wire::Ticket>::done(t));
        });
    }

    // Replays sent for their scores and verdict reads answer the next scripted answer of
    // their kind; once none is left, a send is taken (pending) and a read says it is ranked
    // at its claim.
    struct Sent {
        std::string replay, idToken;
    };
    std::vector<Sent> scoresSent;
    std::vector<std::string> verdictReads;  // the id of each
    std::deque<ScoreAnswer> sendAnswers, verdictAnswers;

    static ScoreAnswer answer(ScoreAnswer::Kind kind, wire::ScoreVerdict::Status status = {},
                              std::string reason = {}) {
        ScoreAnswer a{kind, {}};
        a.verdict.status = status;
        a.verdict.id = "score-1";
        a.verdict.claimed = a.verdict.score = 40;
        a.verdict.reason = std::move(reason);
        return a;
    }

    void sendScoreReplay(std::string replay, const std::string& idToken,
                         Callback<ScoreAnswer> done) override {
        scoresSent.push_back({std::move(replay), idToken});
        deliveries_.push([this, done = std::move(done)] {
            done(Result<ScoreAnswer>::done(next(sendAnswers, answer(ScoreAnswer::Kind::Taken))));
        });
    }
    void readScoreVerdict(const std::string& id, const std::string&,
                          Callback<ScoreAnswer> done) override {
        verdictReads.push_back(id);
        deliveries_.push([this, done = std::move(done)] {
            done(Result<ScoreAnswer>::done(
                next(verdictAnswers,
                     answer(ScoreAnswer::Kind::Taken, wire::ScoreVerdict::Status::Ranked))));
        });
    }

    void poll() {
        if (!holdTickets) {
            for (auto& answer : held_) deliveries_.push(std::move(answer));
            held_.clear();
        }
        deliveries_.poll();
    }
    size_t waiting() const { return deliveries_.size() + held_.size(); }

  private:
    static ScoreAnswer next(std::deque<ScoreAnswer>& scripted, ScoreAnswer otherwise) {
        if (scripted.empty()) return otherwise;
        ScoreAnswer a = std::move(scripted.front());
        scripted.pop_front();
        return a;
    }

    FakeDeliveries deliveries_;
    std::vector<std::function<void()>> held_;
    bool signedIn_ = false;
    std::string current_;
};

}  // namespace svc::testing
