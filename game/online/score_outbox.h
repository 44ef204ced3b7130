// A new best game sent to be ranked: kept on disk until the games service has judged it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/storage/background_writer.h"

namespace eng {
class Engine;
}
namespace svc {
struct ScoreAnswer;
}

namespace game {

// The replay of the newest best game, from the moment it is to be sent until the games service
// has ranked or refused it. It is kept in the data folder (written whole and atomically, off
// the frame thread), so that a game the service was too busy to take (429, 503), or that got no
// answer at all, is sent again with a growing wait, in this run or the next one. Once taken,
// its verdict is asked after until it is no longer pending. Only the account that played it
// sends it. A newer best takes the place of an older one still waiting.
class ScoreOutbox {
  public:
    static constexpr const char* kFile = "score_outbox.json";
    static constexpr double kFirstRetry = 5, kLastRetry = 600;  // seconds between sends
    static constexpr double kFirstPoll = 1, kLastPoll = 15;     // seconds between verdict reads

    enum class State {
        Empty,     // nothing sent this run
        Sending,   // sent, or about to be: the score is being checked
        Waiting,   // the service was busy or silent: sent again soon
        Checking,  // taken: its verdict is awaited
        Ranked,
        Refused,
    };

    // Takes up what an earlier run left in `dataFolder`, to be sent (or followed) again.
    void load(const std::string& dataFolder);
    // The replay of a new best game of `account`, played on `ticket`, for its score: kept, then
    // sent. The same ticket is never sent twice.
    void submit(std::string replay, const std::string& account, const std::string& ticket,
                std::int64_t claimed);
    // Whether there is a game to send or a verdict to ask for, and it is time.
    bool due(double now) const { return pending_ && !busy_ && now >= nextTry_; }
    // Sends or asks when due; `account` is the player signed in and online now (empty when
    // nobody can send); `now` the engine's real time.
    void keep(eng::Engine& engine, const std::string& account, double now);

    State state() const { return state_; }
    // The ticket of the game the state is about.
    const std::string& ticket() const { return ticket_; }
    // Why it was refused, as the service said it.
    const std::string& reason() const { return reason_; }
    std::int64_t score() const { return score_; }

  private:
    struct Pending {
        std::string account, ticket, replay, id;
        std::int64_t claimed = 0;
    };
    void send(eng::Engine& engine);
    void answered(const svc::ScoreAnswer& answer, const std::string& error, double now);
    void settle(State state, std::string reason, std::int64_t score);
    void later(double now);
    void store();

    std::string path_;
    std::optional<Pending> pending_;
    std::string lastSent_;  // the ticket of the last game sent, kept after its verdict
    State state_ = State::Empty;
    std::string ticket_, reason_;
    std::int64_t score_ = 0;
    bool busy_ = false, forceToken_ = false;
    int failures_ = 0, polls_ = 0;
    double nextTry_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>();
    eng::BackgroundWriter writer_;
};

}  // namespace game
