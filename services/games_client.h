// The games service: the interface its clients implement.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "services/result.h"
#include "wire/leaderboard.h"
#include "wire/ranked_games.h"

namespace svc {

// What the games service said to a replay sent for its score, or when asked for its verdict.
struct ScoreAnswer {
    enum class Kind {
        Taken,         // `verdict` says where the score stands (pending, ranked or refused)
        Later,         // not answered, or busy (429, 503 and the like): ask again later
        Unauthorized,  // the ID token was refused (401): ask again with a fresh one
        Forgotten,     // the service knows no such verdict (404), or no longer
        Refused,       // the replay will never be ranked: `verdict.reason` says why
    };
    Kind kind = Kind::Later;
    wire::ScoreVerdict verdict;
};

// The games service. On the desktop a player is an account bound to this computer by a
// device secret kept in the data folder; the local player's name is the game's "name"
// setting, else the desktop user's full name, else the login name.
class GamesClient {
  public:
    virtual ~GamesClient() = default;

    // Authenticates the local player (registering this computer on the first call); the
    // callback runs on the main thread in a later frame with whether it worked.
    virtual void authenticate(std::function<void(bool success)> done) = 0;
    // The one-time server auth code of the last successful authentication, or empty. Each
    // code is accepted once by the authentication service and expires after five minutes.
    virtual std::string serverAuthCode() const = 0;
    // The local player's user name (empty before authentication).
    virtual std::string userName() const = 0;
    // Forgets the session on this device.
    virtual void signOut() = 0;

    // Whether this games service ranks verified scores (our own cloud's does; a database of the
    // protocol alone has no games service to send a replay to).
    virtual bool ranksScores() const { return false; }
    // A ticket for one game of the player of the ID token: the seed it is to be played on. An
    // empty ticket when the service hands out none (a cloud of an earlier version ranks games
    // without one).
    virtual void requestTicket(const std::string& /*idToken*/, Callback<wire::Ticket> done) {
        done(Result<wire::Ticket>::fault("this games service hands out no tickets"));
    }
    // Sends the replay of a game for its score to be played back and ranked, with the ID
    // token of the player who played it. Every answer, or its absence, completes the call with
    // what it means for the replay; `error` says more for the log.
    virtual void sendScoreReplay(std::string /*replay*/, const std::string& /*idToken*/,
                                 Callback<ScoreAnswer> done) {
        done(Result<ScoreAnswer>::done({ScoreAnswer::Kind::Refused, {}}));
    }
    // Where a replay sent earlier stands (its verdict's `id`), answered as a send is.
    virtual void readScoreVerdict(const std::string& /*id*/, const std::string& /*idToken*/,
                                  Callback<ScoreAnswer> done) {
        done(Result<ScoreAnswer>::done({ScoreAnswer::Kind::Forgotten, {}}));
    }
    // The boards the ranked read can read: the current day (UTC), the current ISO week, or all
    // time, which is the board a read gets until another is chosen.
    enum class Period { Day, Week, All };
    static const char* periodName(Period period) {
        return period == Period::Day ? "day" : period == Period::Week ? "week" : "all";
    }
    void setRankedPeriod(Period period) { rankedPeriod_ = period; }
    Period rankedPeriod() const { return rankedPeriod_; }

    // One page of the ranked board of the chosen period: `limit` listed entries from `offset`,
    // and with an ID token the caller's own entry and rank among all entries.
    virtual void readRankedBoard(std::int64_t /*offset*/, std::int64_t /*limit*/,
                                 const std::string& /*idToken*/, Callback<wire::RankedBoard> done) {
        done(Result<wire::RankedBoard>::fault("this games service ranks no scores"));
    }
    // The verified best game of a listed ranked player, as the bytes of its replay file.
    virtual void readReplay(const std::string& /*playerId*/, Callback<std::string> done) {
        done(Result<std::string>::fault("this games service keeps no replays"));
    }

  private:
    Period rankedPeriod_ = Period::All;
};

}  // namespace svc
