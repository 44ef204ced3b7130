// What the REST clients share: URL encoding, the requests under way, and reading answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/platform/http/http_client.h"
#include "services/result.h"
#include "wire/score_board.h"

// What the REST clients share: URL encoding, the requests a client has under way, and the
// reading of answers.
namespace svc {

// A path key in percent-encoded form: letters, digits, '-', '_' and '~' stay; every other byte
// (of UTF-8 too) becomes %XX. A '.' or '/' inside a key is encoded, so a key never splits into
// two or reads as the ".json" suffix.
std::string encodePathKey(std::string_view key);
// A query value in percent-encoded form: the unreserved characters of URIs (those of a key,
// and '.') stay.
std::string encodeQueryValue(std::string_view value);

// One request to a REST service.
struct Call {
    eng::HttpRequest request;
    // Names the call in a fault's message ("GET ff_highscore/u1"); holds nothing secret.
    std::string what;
    // What the request carries that must never be repeated: a server's error text that holds one
    // of them is left out of the message.
    std::vector<std::string> secrets;
};

// Compact JSON; a string that is not valid UTF-8 has its bad bytes replaced, never a throw.
std::string jsonText(const nlohmann::json& value);

// The JSON body of a POST or PUT.
eng::HttpRequest jsonRequest(std::string method, std::string url, const nlohmann::json& body);

// The requests one client has under way. Each is canceled when the client goes, so no answer
// ever reaches a client that no longer exists.
class Requests {
  public:
    explicit Requests(eng::HttpClient& http) : http_(http) {}
    ~Requests();
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    // Completed with the answer's JSON when it is a 2xx with a JSON body; faulted on a transport
    // error, an HTTP error status or a body that is not JSON. `done` runs in a later poll. A
    // large body (a leaderboard) is parsed on a thread of its own, so that the frame it lands
    // in stays short; `done` then runs in the first poll after the parse.
    void sendJson(Call call, Callback<nlohmann::json> done);
    // The same for a node of score records, read straight into them (wire/score_board.h).
    void sendScores(Call call, Callback<std::shared_ptr<wire::ScoreBoard>> done);
    // Completed when the answer is a 2xx, whatever its body; faulted otherwise.
    void send(Call call, Callback<Nothing> done);
    // The raw answer, for a caller that tells statuses apart; `handle` gets the call without
    // its request, which has gone to the client.
    void exchange(Call call, std::function<void(eng::HttpResponse, const Call&)> handle);
    // Runs `task` in the next poll: for answers that need no request, which still come later.
    void later(std::function<void()> task);
    // Sends and forgets the answer (a sign-out told to the server).
    void sendAndForget(eng::HttpRequest request);

    size_t size() const { return ids_.size(); }

  private:
    // Runs `work` on a thread of its own when `large` (else at once), then `then` in the
    // first poll after it has finished.
    void offFrame(bool large, std::function<void()> work, std::function<void()> then);
    void whenDone(std::shared_ptr<std::atomic<bool>> finished, std::function<void()> then);

    uint64_t nextKey_ = 0;
    eng::HttpClient& http_;
    std::unordered_map<uint64_t, eng::HttpRequestId> ids_;
};

// Why an answer is no success, for a fault's message: the transport's error, or the HTTP
// status with the server's "error" text; empty for a success.
std::string failureOf(const eng::HttpResponse& answer, const Call& call);

// The server's "error" text of an answer, when it repeats nothing secret.
std::optional<std::string> serverError(const eng::HttpResponse& answer, const Call& call);

// The answer as sendJson() gives it.
Result<nlohmann::json> jsonResultOf(const eng::HttpResponse& answer, const Call& call);

// A member of a JSON object when it is a string.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* name);

}  // namespace svc
