// The games service: the interface its clients implement.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "services/result.h"
#include "wire/leaderboard.h"

namespace svc {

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
    // Sends the replay of a game for its score to be played back and ranked, with the ID
    // token of the player who played it; completes with the service's status ("pending") and
    // faults with its reason when it refuses the replay.
    virtual void sendScoreReplay(std::string /*replay*/, const std::string& /*idToken*/,
                                 Callback<std::string> done) {
        done(Result<std::string>::fault("this games service ranks no scores"));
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
