#include "cloud/accounts.h"

#include <strings.h>

#include "cloud/crypto.h"
#include "cloud/failure.h"
#include "cloud/jwt.h"
#include "cloud/rules.h"
#include "wire/leaderboard.h"
#include "wire/records.h"

namespace cloud {
namespace {

constexpr size_t kIdLength = 22;
// Both the length a device secret must decode to and the length of the random codes and tokens
// made here; 32 bytes are 43 characters in unpadded base64url.
constexpr size_t kSecretBytes = 32;

// The reference points into body, which must outlive it. A body that is not an object finds no
// field and gets the same 400.
const std::string& stringField(const json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || !it->is_string()) {
        throw Failure(400, std::string(name) + " must be a string");
    }
    return it->get_ref<const std::string&>();
}

const std::string& nameField(const json& body, const char* name) {
    const std::string& value = stringField(body, name);
    checkName(name, value);
    return value;
}

// The hash under which the store keeps a device secret.
std::string deviceSecretHash(const json& body) {
    const std::optional<std::string> secret = fromBase64url(stringField(body, "deviceSecret"));
    if (!secret || secret->size() != kSecretBytes) {
        throw Failure(400, "deviceSecret must be 32 bytes in unpadded base64url");
    }
    return sha256Hex(*secret);
}

// A new random token for the client; the store keeps only its hash.
std::string newSecret() {
    return base64url(randomBytes(kSecretBytes));
}

[[noreturn]] void unauthorized(const char* why) {
    throw Failure(401, why);
}

}  // namespace

// The clock is read once, so that the time of registration and the cut-off for unconfirmed
// players, 86,400 seconds earlier, belong together. The reply shows what the store returned, not
// what was sent.
json Accounts::registerPlayer(const json& body) {
    const std::string hash = deviceSecretHash(body);
    const std::int64_t now = clock_();
    const Store::Player p = store_.registerPlayer(
        hash, randomId(kIdLength), nameField(body, "name"), now, now - kUnconfirmedPlayerSeconds);
    return {{"playerId", p.id}, {"name", p.name}};
}

json Accounts::authenticate(const json& body) {
    const std::string& id = stringField(body, "playerId");
    const std::string hash = deviceSecretHash(body);
    const std::string& name = nameField(body, "name");
    const std::optional<Store::Player> p = store_.player(id);
    // An unknown id and a wrong secret get the same answer, so the reply does not tell which ids
    // exist. The sign-in is counted only after this proof, so a stranger's guesses do not use up
    // the player's allowance.
    if (!p || !sameSecret(p->secretHash, hash)) unauthorized("unknown player or wrong secret");
    limits_.account(Work::SignIn, id);
    if (p->name != name) store_.setPlayerName(id, name);
    const std::string code = newSecret();
    const std::int64_t now = clock_();
    store_.addAuthCode(sha256Hex(code), id, now + kAuthCodeSeconds, now, kAuthCodesPerPlayer);
    return {{"serverAuthCode", code}, {"playerName", name}};
}

json Accounts::signInWithServerAuthCode(const json& body) {
    const std::string hash = sha256Hex(stringField(body, "serverAuthCode"));
    // The code is redeemed before its player is looked up, so it is spent even when that lookup
    // fails.
    const std::optional<std::string> playerId = store_.redeemAuthCode(hash, clock_());
    if (!playerId) unauthorized("the auth code is used, expired or unknown");
    const std::optional<Store::Player> p = store_.player(*playerId);
    if (!p) unauthorized("the auth code's player is gone");
    const Store::User user = store_.userForPlayer(p->id, randomId(kIdLength), p->name);
    const std::string refreshToken = newSecret();
    store_.addRefreshToken(sha256Hex(refreshToken), user.id, clock_(), kRefreshTokensPerUser);
    return session(user, refreshToken);
}

// The caller gets back the refresh token it sent; only the ID token is new, so the stored hash
// stays as it is.
json Accounts::refresh(const json& body) {
    const std::string& refreshToken = stringField(body, "refreshToken");
    const std::optional<std::string> userId = store_.refreshTokenUser(sha256Hex(refreshToken));
    if (!userId) unauthorized("the refresh token is revoked or unknown");
    limits_.account(Work::Refresh, *userId);
    const std::optional<Store::User> user = store_.user(*userId);
    if (!user) unauthorized("the refresh token's user is gone");
    return session(*user, refreshToken);
}

json Accounts::currentUser(const std::string& authorization) {
    const Store::User user = bearerUser(authorization);
    return {{"userId", user.id}, {"displayName", user.displayName}};
}

json Accounts::updateProfile(const std::string& authorization, const json& body) {
    const Store::User user = bearerUser(authorization);
    const std::string& name = nameField(body, "displayName");
    if (!store_.setDisplayName(user.id, name)) unauthorized("unknown user");
    return {{"userId", user.id}, {"displayName", name}};
}

// An ID token already handed out still passes tokenUser until it expires, since that check asks
// the key and the clock and not the store.
json Accounts::signOut(const json& body) {
    if (!store_.revokeRefreshToken(sha256Hex(stringField(body, "refreshToken")))) {
        unauthorized("the refresh token is revoked or unknown");
    }
    return json::object();
}

std::string Accounts::tokenUser(const std::string& token) const {
    if (token.empty()) unauthorized("no ID token");
    std::optional<std::string> sub = verifyIdToken(key_, token, clock_());
    if (!sub) unauthorized("invalid or expired ID token");
    return *sub;
}

json Accounts::session(const Store::User& user, const std::string& refreshToken) const {
    return {{"userId", user.id},
            {"displayName", user.displayName},
            {"idToken", signIdToken(key_, user.id, clock_())},
            {"refreshToken", refreshToken},
            {"expiresIn", kIdTokenSeconds}};
}

void Accounts::rankScore(const std::string& userId, const std::string& name, std::int64_t score,
                         bool listed, std::int64_t at) {
    if (score < 0 || score > 2147483647) throw Failure(400, "the score is out of range");
    checkName("name", name);
    store_.rankScore({userId, name, score, listed, at}, clock_() - boardKeepSeconds_);
}

namespace {
// What the board shows of the player's score record as it is stored now.
wire::Listing listingOf(Store& store, const std::string& userId) {
    const std::optional<std::string> text = store.child(wire::kScoresNode, userId);
    // Parsing with exceptions off gives a discarded value for broken text, and a missing record
    // gives null, so neither makes the parse throw.
    return wire::listingOf(text ? json::parse(*text, nullptr, false) : json());
}
}  // namespace

void Accounts::rankPlayedScore(const std::string& userId, const std::string& name,
                               std::int64_t score, std::optional<std::int64_t> at) {
    const wire::Listing shown = listingOf(store_, userId);
    rankScore(userId, shown.name.value_or(name), score, shown.listed, at.value_or(clock_()));
}

std::optional<std::int64_t> Accounts::listedScore(const std::string& userId) {
    if (!listingOf(store_, userId).listed) return std::nullopt;
    const std::optional<Leaderboard::Row> me = board_.read(RankedBoard{}, 0, 0, userId).me;
    if (!me) return std::nullopt;
    return me->score;
}

json Accounts::leaderboard(std::int64_t offset, std::int64_t limit,
                           const std::string& authorization, const BoardQuery& which) {
    const std::int64_t now = clock_();
    const RankedBoard board = boardAt(which.period, which.day.value_or(now));
    if (which.day) {
        if (which.period == Period::All) throw Failure(400, "at is for a day or a week");
        if (board.start > boardAt(which.period, now).start) {
            throw Failure(400, "at is a day to come");
        }
        if (board.start + periodSeconds(which.period) < now - boardKeepSeconds_) {
            throw Failure(404, "that board is no longer kept");
        }
    }
    const std::string me = authorization.empty() ? "" : tokenUser(bearerToken(authorization));
    const Leaderboard::Page page = board_.read(board, offset, limit, me);
    wire::RankedBoard answer;
    answer.listed = page.listed;
    for (const Leaderboard::Row& r : page.entries) {
        answer.entries.push_back({r.rank, r.userId, r.name, r.score});
    }
    if (page.me) answer.me = wire::RankedEntry{page.me->rank, "", page.me->name, page.me->score};
    return wire::toJson(answer);
}

std::optional<std::int64_t> Accounts::listedPlace(const std::string& userId) {
    const auto place = board_.firstListed({userId});
    if (!place) return std::nullopt;
    return place->first;
}

// The scheme is compared without regard to case, so bearer abc gives abc. Nothing after the space
// gives an empty token, which tokenUser refuses.
std::string Accounts::bearerToken(const std::string& authorization) const {
    constexpr std::string_view kScheme = "Bearer ";
    if (authorization.size() < kScheme.size() ||
        strncasecmp(authorization.c_str(), kScheme.data(), kScheme.size()) != 0) {
        unauthorized("no ID token");
    }
    return authorization.substr(kScheme.size());
}

// A valid token alone is not enough here: its user must still be in the store, and the names
// returned come from there.
Store::User Accounts::bearerUser(const std::string& authorization) {
    const std::optional<Store::User> user = store_.user(tokenUser(bearerToken(authorization)));
    if (!user) unauthorized("unknown user");
    return *user;
}

}  // namespace cloud
