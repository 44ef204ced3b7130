// The games service on the desktop: this computer's player, registered and proved by its
// device secret.
#include "services/desktop_games_client.h"

#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/identity/private_file.h"
#include "engine/platform/storage/file_io.h"
#include "wire/accounts.h"
#include "wire/base64url.h"
#include "wire/names.h"

namespace svc {

namespace {

using nlohmann::json;

// Written as unpadded base64url for the wire, 32 bytes come to 43 characters.
constexpr size_t kSecretBytes = 32;
// Far more than the longest game's replay, which takes a few kilobytes a minute.
constexpr size_t kMaxReplayBytes = size_t(16) << 20;

// A plain space is not listed: it goes through the name check like other characters and needs no
// replacing.
bool separatesWords(char32_t code) {
    return code == '\t' || code == '\n' || code == '\v' || code == '\f' || code == '\r';
}

// The name as the cloud will keep it: a tab or line break becomes a space, every other
// character the cloud refuses (controls, marks that reorder text, bytes that are not UTF-8) is
// left out, blanks at the ends go, and what remains is cut to the cloud's length at a character
// boundary. A name from the passwd entry or the settings file can hold any of these, and a
// refused name would make signing in fail on every try.
std::string sendableName(std::string_view name) {
    // Each character adds at most as many bytes as it took, so the space reserved here is enough.
    std::string kept;
    kept.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const wire::Utf8Char c = wire::utf8At(name, i);
        const std::string_view one = name.substr(i, c.bytes);
        // Stepping on before the branches means that a character left out is passed over too.
        i += c.bytes;
        if (separatesWords(c.code) && c.bytes == 1)
            kept += ' ';
        else if (!wire::nameFault(one))
            kept += one;
    }
    // Looking for spaces alone is enough, as tabs and line breaks have become spaces by now:
    // "\tAnn\n" is " Ann " here, the first letter at 1 and the last at 3, so three characters are
    // kept.
    const size_t first = kept.find_first_not_of(' ');
    // A name with nothing left comes back empty, which is what makes publicName() turn to the
    // placeholder.
    if (first == std::string::npos) return {};
    kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
    // Cutting comes after trimming, so blanks at the front do not use up the permitted length.
    return wire::storedName(kept);
}

}  // namespace

DesktopGamesClient::DesktopGamesClient(eng::HttpClient& http, std::string serviceUrl,
                                       std::string dataFolder, NameProvider name,
                                       double timeoutSeconds)
    : serviceUrl_(std::move(serviceUrl)),
      dataFolder_(std::move(dataFolder)),
      name_(std::move(name)),
      timeoutSeconds_(timeoutSeconds),
      requests_(http) {
    // Endpoints are appended without a slash of their own, so the URL must end in one. An empty
    // URL stays empty.
    if (!serviceUrl_.empty() && serviceUrl_.back() != '/') serviceUrl_ += '/';
}

// Ends an attempt that went wrong, with a warning in the log. Attempts overtaken by a sign-out do
// not come here; they are answered false without one.
void DesktopGamesClient::fail(const Attempt& attempt, const std::string& why) {
    eng::Log::warning("Games service: " + why);
    attempt.done(false);
}

// Only builds the call. Registering sends it through sendJson(), while proving uses exchange()
// because it has to see the HTTP status.
Call DesktopGamesClient::post(const char* endpoint, const json& body,
                              const std::string& secret) const {
    Call c;
    c.request = jsonRequest("POST", serviceUrl_ + endpoint, body);
    c.request.timeoutSeconds = timeoutSeconds_;
    c.what = std::string("POST /") + endpoint;
    c.secrets = {secret};
    return c;
}

void DesktopGamesClient::sendScoreReplay(std::string replay, const std::string& idToken,
                                         Callback<std::string> done) {
    Call c;
    c.request = {
        "POST",
        serviceUrl_ + "games/v1/scores",
        std::move(replay),
        {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer " + idToken}},
        timeoutSeconds_};
    c.what = "POST /games/v1/scores";
    c.secrets = {idToken};
    requests_.sendJson(std::move(c), [done = std::move(done)](const Result<json>& r) {
        if (!r.completed()) return done(Result<std::string>{r.outcome, r.error, {}});
        done(Result<std::string>::done(stringMember(r.value, "status").value_or("")));
    });
}

// The period is no parameter: it is read from rankedPeriod() when the request is built, so choose
// it before calling. Offset 50 and limit 25 with Period::Day ask for
// "?offset=50&limit=25&period=day".
void DesktopGamesClient::readRankedBoard(std::int64_t offset, std::int64_t limit,
                                         const std::string& idToken,
                                         Callback<wire::RankedBoard> done) {
    Call c;
    c.request = {"GET",
                 serviceUrl_ + "games/v1/leaderboard?offset=" + std::to_string(offset) +
                     "&limit=" + std::to_string(limit) + "&period=" + periodName(rankedPeriod()),
                 "",
                 {},
                 timeoutSeconds_};
    c.what = "GET /games/v1/leaderboard";
    // Without a token the header is left out altogether, and the board is asked for anonymously.
    if (!idToken.empty()) {
        c.request.headers.push_back({"Authorization", "Bearer " + idToken});
        c.secrets = {idToken};
    }
    requests_.sendJson(std::move(c), [done = std::move(done)](const Result<json>& r) {
        // The outcome is passed on as it came, so the caller can still tell one kind of failure
        // from another.
        if (!r.completed()) return done(Result<wire::RankedBoard>{r.outcome, r.error, {}});
        std::optional<wire::RankedBoard> board = wire::readRankedBoard(r.value);
        // An answer can be valid JSON and still not be a board; that is a fault, not an empty
        // board.
        if (!board) return done(Result<wire::RankedBoard>::fault("leaderboard: not a board"));
        done(Result<wire::RankedBoard>::done(std::move(*board)));
    });
}

void DesktopGamesClient::readReplay(const std::string& playerId, Callback<std::string> done) {
    Call c;
    c.request = {"GET",
                 serviceUrl_ + "games/v1/replays/" + encodePathKey(playerId),
                 "",
                 {},
                 timeoutSeconds_};
    // Set for this request alone, since a replay can be large.
    c.request.maxAnswerBytes = kMaxReplayBytes;
    c.what = "GET /games/v1/replays";
    // The body is the replay's raw bytes, not JSON, so it is taken from the plain response.
    requests_.exchange(std::move(c),
                       [done = std::move(done)](eng::HttpResponse raw, const Call& call) {
                           if (!raw.succeeded())
                               return done(Result<std::string>::fault(failureOf(raw, call)));
                           done(Result<std::string>::done(std::move(raw.body)));
                       });
}

// Gets the device secret first, then either proves the stored player id or, with none stored,
// registers. The current epoch is copied into the attempt so that its answers can be matched
// against later sign-outs.
void DesktopGamesClient::authenticate(std::function<void(bool success)> done) {
    Attempt attempt{{}, name_ ? sendableName(name_()) : std::string(), epoch_, std::move(done)};
    std::string error;
    std::optional<std::string> secret;
    if (eng::ensureDirectory(dataFolder_, &error)) {
        secret = eng::loadOrCreateSecret(pathOf(kSecretFile), kSecretBytes, &error);
    }
    // A folder that cannot be made and a secret that cannot be had both end here, with `error`
    // telling which.
    if (!secret) {
        // Put off to a later frame, because callers are promised that the callback never runs
        // inside authenticate().
        return requests_.later([this, attempt, error] { fail(attempt, error); });
    }
    attempt.secret = wire::base64url(*secret);
    const std::optional<std::string> playerId = eng::readPrivateFile(pathOf(kPlayerFile));
    // An empty player file counts as no player id.
    if (playerId && !playerId->empty()) {
        prove(*playerId, std::move(attempt), true);
    } else {
        registerDevice(std::move(attempt));
    }
}

void DesktopGamesClient::registerDevice(Attempt attempt) {
    Call c =
        post("games/v1/register",
             {{"deviceSecret", attempt.secret}, {"name", publicName(attempt, "")}}, attempt.secret);
    requests_.sendJson(std::move(c), [this, attempt](const Result<json>& answer) {
        // Checked before anything is stored, so an answer that arrives after a sign-out writes no
        // player file and starts no proof.
        if (attempt.epoch != epoch_) return attempt.done(false);
        if (!answer.completed()) return fail(attempt, answer.error);
        const std::optional<wire::Registration> registered = wire::readRegistration(answer.value);
        if (!registered) return fail(attempt, "register: no player id");
        std::string error;
        // Not fatal: the next authentication registers again and is given the same player.
        if (!eng::replacePrivateFile(pathOf(kPlayerFile), registered->playerId, &error)) {
            eng::Log::warning("Games service: " + error);
        }
        // Passing false stops a refused new id from going round between registering and proving.
        prove(registered->playerId, attempt, false);
    });
}

void DesktopGamesClient::prove(std::string playerId, Attempt attempt, bool mayRegister) {
    Call c = post("games/v1/authenticate",
                  {{"playerId", playerId},
                   {"deviceSecret", attempt.secret},
                   {"name", publicName(attempt, playerId)}},
                  attempt.secret);
    requests_.exchange(
        std::move(c), [this, attempt, mayRegister](const eng::HttpResponse& raw, const Call& call) {
            if (attempt.epoch != epoch_) return attempt.done(false);
            // A 401 counts only if the exchange itself worked. The same secret is registered
            // again, and the id received replaces the stored one.
            if (mayRegister && raw.transportOk && raw.status == 401) return registerDevice(attempt);
            const Result<json> answer = jsonResultOf(raw, call);
            if (!answer.completed()) return fail(attempt, answer.error);
            std::optional<wire::PlayerProof> proof = wire::readPlayerProof(answer.value);
            if (!proof) return fail(attempt, "authenticate: no auth code");
            // Both are set before the callback runs, so it can already read serverAuthCode() and
            // userName().
            authCode_ = std::move(proof->serverAuthCode);
            userName_ = std::move(proof->playerName);
            attempt.done(true);
        });
}

// With no usable name, the word "Player" and the id "7f3a90" give "Player 7f3a". While registering
// there is no id yet, so the word goes alone and the proof that follows sends the longer form.
std::string DesktopGamesClient::publicName(const Attempt& attempt,
                                           const std::string& playerId) const {
    if (!attempt.name.empty()) return attempt.name;
    std::string word = placeholderWord_ ? sendableName(placeholderWord_()) : std::string();
    if (word.empty()) word = "Player";
    // four letters or digits of the id tell two such players apart at a glance
    return playerId.empty() ? word : wire::storedName(word + " " + playerId.substr(0, 4));
}

// Requests under way are not cancelled. An authentication begun at epoch 0 finds 1 when its answer
// comes and reports false. The secret and player files stay, so the next authentication proves the
// same player.
void DesktopGamesClient::signOut() {
    ++epoch_;
    authCode_.clear();
    userName_.clear();
}

}  // namespace svc
