// Every endpoint of the cloud as a function from a request to its answer, without sockets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cloud/accounts.h"
#include "cloud/clock.h"
#include "cloud/database.h"
#include "cloud/limits.h"
#include "cloud/metrics.h"
#include "cloud/scores.h"
#include "cloud/store.h"

namespace cloud {
namespace web {
class Site;
}

// One HTTP request as it came: the path and the query still percent-encoded.
struct Request {
    std::string_view method;
    std::string_view path;
    std::string_view query;
    std::string_view body;
    std::string_view authorization;       // the Authorization header, empty when absent
    std::string_view clientAddress = {};  // the peer's address as text ("127.0.0.1", "::1")
    std::string_view forwardedFor = {};   // the X-Forwarded-For header, empty when absent
    // What a browser says it takes and has: the headers of those names, empty when absent.
    std::string_view acceptLanguage = {};
    std::string_view acceptEncoding = {};
    std::string_view ifNoneMatch = {};
};

struct Answer {
    int status = 200;
    std::string body;                                               // JSON unless typed
    std::vector<std::pair<std::string, std::string>> headers = {};  // beyond Content-Type
    // A body shared with other answers (a whole node read by many at once), sent in place of
    // `body` when set.
    Body shared = {};
    std::string_view text() const { return shared ? std::string_view(*shared) : body; }
};

struct RouterOptions {
    ReadSharing sharing = ReadSharing::InFlight;
    Metrics* metrics = nullptr;  // shown at GET /metrics; null: no such endpoint
    // Requests each client address and each account may make (429 with Retry-After beyond).
    RateLimits limits = {};
    // Peers whose X-Forwarded-For names the client (a load balancer in front).
    std::vector<std::string> trustedProxies = {};
    ScoreService scores = {};
    // How many days the boards of finished days and weeks are kept.
    std::int64_t boardKeepDays = kBoardKeepDays;
};

// The largest body the transport takes (a replay); every JSON body is held to 16 KiB.
constexpr size_t kMaxBodyBytes = kMaxReplayBytes;
constexpr size_t kMaxJsonBodyBytes = 16 * 1024;
// The largest body a request to `path` may have: a transport that sees the request line before
// the body reads no more than this.
size_t maxBodyBytes(std::string_view method, std::string_view path);
// The deepest page of the ranked board that can be asked for; deeper offsets answer that page.
constexpr std::int64_t kMaxLeaderboardOffset = 1'000'000'000;

// The client a request came from: the peer, or, when the peer is one of `trustedProxies` (a
// load balancer in front), the last address that peer put in X-Forwarded-For.
std::string_view clientAddress(const Request& request,
                               const std::vector<std::string>& trustedProxies);

// Every endpoint of the cloud, without sockets: the database at "/{path}.json", the games
// service under "/games/v1/", the authentication service under "/auth/v1/", the health
// check at "/healthz" and the leaderboard's web page at "/" with its files under "/web/". Safe to
// call from many threads at once.
class Router {
  public:
    Router(Store& store, std::string key, Clock clock, RouterOptions options = {});
    ~Router();

    // Never throws: a refused request answers its status and {"error": ...}.
    Answer handle(const Request& request) noexcept;

    // Requests answered 429 since the start.
    std::uint64_t rateLimited() const { return limits_.limited(); }

    // The name `path` is counted under in the metrics: one of a few, whatever the path.
    static std::string_view routeName(std::string_view path);

  private:
    Answer answered(const Request& request) noexcept;
    Answer route(const Request& request);
    Answer database(const Request& request, std::string_view client);
    Answer service(const Request& request, std::string_view client);
    Answer health(const Request& request);
    Answer leaderboard(const Request& request);
    Answer scores(const Request& request, std::string_view client);

    Store& store_;
    Limits limits_;
    Database database_;
    Accounts accounts_;
    const std::vector<std::string> trustedProxies_;
    Metrics* metrics_;
    Scores scores_;
    std::unique_ptr<web::Site> site_;  // the leaderboard's web page
};

}  // namespace cloud
