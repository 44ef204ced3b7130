// Asynchronous HTTP: requests, responses, and the client interface whose callbacks run in poll().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // The whole exchange, connecting included; a request that takes longer fails.
    double timeoutSeconds = 30;
    // The largest answer taken; a larger one fails. A whole leaderboard asks for more.
    size_t maxAnswerBytes = size_t(256) << 20;
    // When set, the body of a 2xx answer is handed to it piece by piece as it arrives, on a
    // thread of the client's (never inside poll), instead of being kept: an answer of a
    // gigabyte is read without holding a gigabyte. The answer's body is then empty; another
    // status keeps its body. Returning false refuses the rest: the request fails at once.
    std::function<bool(std::string_view piece)> stream = nullptr;
};

struct HttpResponse {
    // False when no complete answer arrived: no connection, a timeout, a broken answer.
    bool transportOk = false;
    // What went wrong when `transportOk` is false. Never holds the request's URL query, where
    // tokens travel.
    std::string error;
    long status = 0;
    std::string body;

    // A whole answer with a 2xx status. Redirects are not followed, so a 3xx is no success.
    bool succeeded() const { return transportOk && status >= 200 && status < 300; }
};

// The answer is the callback's own: it may move the body away.
using HttpCallback = std::function<void(HttpResponse)>;
using HttpRequestId = uint64_t;

// Asynchronous HTTP. Requests proceed in the background of the frame loop; `poll()` never
// blocks and runs the callbacks of the requests that have finished, on the thread that calls
// it, so a callback never runs inside the `send()` that started its request.
//
// Callbacks may send and cancel requests; destroying the client from inside one of its own
// callbacks is not allowed.
class HttpClient {
  public:
    virtual ~HttpClient() = default;

    // Starts a request; `done` runs exactly once, in a later poll(), unless the request is
    // canceled or the client destroyed first.
    virtual HttpRequestId send(HttpRequest request, HttpCallback done) = 0;
    // Runs `task` in the next poll(), as if it were the answer of a request: for answers that
    // need no network. Canceled like a request.
    virtual HttpRequestId post(std::function<void()> task) = 0;
    // Aborts the request; its callback never runs. Unknown or finished ids are ignored.
    virtual void cancel(HttpRequestId id) = 0;
    // Moves the requests along and runs the callbacks of those that have finished.
    virtual void poll() = 0;
    // Requests (and posted tasks) whose callbacks have not run yet.
    virtual size_t inFlight() const = 0;
};

}  // namespace eng
