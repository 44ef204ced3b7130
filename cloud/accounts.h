#pragma once

#include <string>

#include "cloud/clock.h"
#include "cloud/leaderboard.h"
#include "cloud/limits.h"
#include "cloud/store.h"
#include "cloud/tree.h"

// The games service (players bound to a computer by a device secret, one-time server auth
// codes) and the authentication service (users, ID tokens, refresh tokens). Each call takes the
// request's JSON body and answers the JSON of the reply, or throws Failure.
namespace cloud {

constexpr std::int64_t kAuthCodeSeconds = 300;
// Live refresh tokens and unredeemed auth codes kept for one account: a new one beyond these
// revokes the oldest, so signing in again and again never piles them up.
constexpr size_t kRefreshTokensPerUser = 10;
constexpr size_t kAuthCodesPerPlayer = 5;
// A player who registered but never signed in is forgotten after a day; the game registers
// again when its player is unknown, and nothing of such a player is kept anywhere else.
constexpr std::int64_t kUnconfirmedPlayerSeconds = 24 * 3600;

// Which ranked board a read asks for: the current day, week or all time, or the finished day
// or week that holds `day` (a day's first second).
struct BoardQuery {
    Period period = Period::All;
    std::optional<std::int64_t> day = {};
};

class Accounts {
  public:
    // `limits` counts each account's sign-ins and refreshes once it has proved who it is.
    Accounts(Store& store, std::string key, Clock clock, Limits& limits,
             std::int64_t boardKeepDays = kBoardKeepDays)
        : store_(store),
          key_(std::move(key)),
          clock_(std::move(clock)),
          limits_(limits),
          boardKeepSeconds_(boardKeepDays * kDaySeconds),
          board_(store, clock_) {}

    // {"deviceSecret", "name"} -> {"playerId", "name"}
    json registerPlayer(const json& body);
    // {"playerId", "deviceSecret", "name"} -> {"serverAuthCode", "playerName"}
    json authenticate(const json& body);
    // {"serverAuthCode"} -> a session
    json signInWithServerAuthCode(const json& body);
    // {"refreshToken"} -> a session with a new ID token
    json refresh(const json& body);
    // The user of the ID token in an "Authorization: Bearer" header.
    json currentUser(const std::string& authorization);
    // {"displayName"} -> the user
    json updateProfile(const std::string& authorization, const json& body);
    // {"refreshToken"} -> {}
    json signOut(const json& body);

    // Counts a ticket handed to the user against their rate; RateLimited when over.
    void countTicket(const std::string& userId) { limits_.account(Work::Ticket, userId); }

    // Ranks a score the cloud has seen played at `at`, with the player's name and listing, on
    // the all-time board and the boards of that day and week.
    void rankScore(const std::string& userId, const std::string& name, std::int64_t score,
                   bool listed, std::int64_t at);
    // Ranks a score the cloud has seen played under the name and listing of the player's
    // "ff_highscore" record, as the whole-node board shows them (`name`, unlisted, when there
    // is no readable record); played now unless `at` says when.
    void rankPlayedScore(const std::string& userId, const std::string& name, std::int64_t score,
                         std::optional<std::int64_t> at = {});
    // The ranked score of a listed player; none for a player not ranked or not listed.
    std::optional<std::int64_t> listedScore(const std::string& userId);
    // One page of a ranked board, {"entries", "listed", "me"}; with a bearer token `me` is
    // the caller's entry (null when not ranked), without one always null. Failure 400 for a
    // day of all time or one not begun yet, 404 for a day no longer kept.
    json leaderboard(std::int64_t offset, std::int64_t limit, const std::string& authorization,
                     const BoardQuery& which = {});

    // How many listed entries stand before the listed player `userId` (the offset of their
    // row); nothing when they are not ranked or not listed.
    std::optional<std::int64_t> listedPlace(const std::string& userId);

    // The user of a valid ID token; Failure 401 otherwise.
    std::string tokenUser(const std::string& token) const;

  private:
    json session(const Store::User& user, const std::string& refreshToken) const;
    Store::User bearerUser(const std::string& authorization);
    std::string bearerToken(const std::string& authorization) const;

    Store& store_;
    const std::string key_;
    const Clock clock_;
    Limits& limits_;
    const std::int64_t boardKeepSeconds_;
    Leaderboard board_;
};

}  // namespace cloud
