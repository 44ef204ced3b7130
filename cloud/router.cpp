// Every endpoint of the cloud: the database, the games service and the authentication service.
#include "cloud/router.h"

#include <algorithm>

#include "cloud/failure.h"
#include "cloud/text.h"
#include "cloud/web_answer.h"
#include "cloud/web_page.h"

namespace cloud {
namespace {

// Turns one request into one answer. handle() calls answered(), which runs route() and makes a
// status and a JSON error of whatever is thrown, so a handler refuses a request by throwing.
// route() picks the handler by path, and the path tests overlap: route(), allowedMethods() and
// routeName() must all test service paths before database paths. The handlers share the accounts,
// the store and the rate limits, and those that charge a client address do so before they look at
// the body.
constexpr std::string_view kSuffix = ".json";

std::optional<Method> databaseMethod(std::string_view m) {
    if (m == "GET" || m == "HEAD") return Method::Get;
    if (m == "PUT") return Method::Put;
    if (m == "PATCH") return Method::Patch;
    if (m == "DELETE") return Method::Delete;
    return std::nullopt;
}

// "/a/b.json" as its keys {"a", "b"}; "/.json" is the root. Each key is percent-decoded once
// and must then be a valid key, so "%2F" never makes a second key.
Keys nodePath(std::string_view path) {
    // Cuts the leading slash and the suffix: "/a/b.json" has 9 bytes, so 9 - 1 - 5 = 3 are kept,
    // "a/b". isDatabasePath must have accepted the path, or this length could wrap below zero.
    std::string_view inner = path.substr(1, path.size() - 1 - kSuffix.size());
    Keys keys;
    if (inner.empty()) return keys;
    for (;;) {
        const size_t slash = inner.find('/');
        // On the last key `slash` is npos, and substr(0, npos) takes all that is left. Splitting
        // comes before decoding, so a decoded slash stays inside its key for validKey to judge.
        const std::optional<std::string> key = percentDecoded(inner.substr(0, slash));
        if (!key || !validKey(*key)) throw Failure(400, "invalid path");
        keys.push_back(*key);
        // Checked inside the loop, so a very long path stops at the first key too many instead of
        // being decoded whole.
        if (keys.size() > kMaxDepth) throw Failure(400, "path too deep");
        if (slash == inner.npos) return keys;
        inner.remove_prefix(slash + 1);
    }
}

json serviceBody(std::string_view body) {
    // With exceptions turned off, a parse error gives a discarded value, which is not an object.
    // Malformed, empty and non-object bodies thus share one 400.
    json value = json::parse(body, nullptr, false);
    if (!value.is_object()) throw Failure(400, "the body must be a JSON object");
    return value;
}

// A whole number from 0 to `most` in the query, `fallback` when absent.
std::int64_t queryCount(std::string_view query, std::string_view name, std::int64_t fallback,
                        std::int64_t most) {
    const std::string text = queryValue(query, name);
    // A parameter with an empty value counts as absent.
    if (text.empty()) return fallback;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') throw Failure(400, std::string(name) + " must be a whole number");
        // Stops growing once past `most`, so a long number cannot overflow. With most =
        // 1000000000, "25000000000" reaches 2500000000, ignores its last digit and returns
        // 1000000000. The loop still runs on, so a stray character after a huge number gives 400.
        if (n <= most) n = n * 10 + (c - '0');
    }
    return std::min(n, most);
}

Answer error(int status, const std::string& message) {
    // dump() throws on text that is not valid UTF-8; the outer catch in answered() is there for
    // that too.
    return {status, json{{"error", message}}.dump()};
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == text.npos) return {};
    // A non-blank character was found above, so the second search cannot fail. For " x " both
    // searches give 1, and one character is kept.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

using Call = json (*)(Accounts&, const json& body, const std::string& authorization);
struct Endpoint {
    std::string_view path;
    // A "GET" row answers HEAD as well, because service() looks HEAD up as GET.
    std::string_view method;
    // A plain function pointer: the lambdas below must capture nothing, which lets the table be
    // constexpr.
    Call call;
    std::optional<Work> work = std::nullopt;  // limited per client address
};
// service() stops at the first row whose path matches, and answers 405 if the method differs. A
// second row for the same path with another method would therefore not be reached.
constexpr Endpoint kEndpoints[] = {
    {"/games/v1/register", "POST",
     [](Accounts& a, const json& b, const std::string&) { return a.registerPlayer(b); },
     Work::Register},
    {"/games/v1/authenticate", "POST",
     [](Accounts& a, const json& b, const std::string&) { return a.authenticate(b); },
     Work::SignIn},
    {"/auth/v1/signInWithServerAuthCode", "POST",
     [](Accounts& a, const json& b, const std::string&) { return a.signInWithServerAuthCode(b); },
     Work::Redeem},
    {"/auth/v1/token", "POST",
     [](Accounts& a, const json& b, const std::string&) { return a.refresh(b); }, Work::Refresh},
    {"/auth/v1/user", "GET",
     [](Accounts& a, const json&, const std::string& t) { return a.currentUser(t); }},
    {"/auth/v1/profile", "POST",
     [](Accounts& a, const json& b, const std::string& t) { return a.updateProfile(t, b); }},
    {"/auth/v1/signOut", "POST",
     [](Accounts& a, const json& b, const std::string&) { return a.signOut(b); }},
};
constexpr std::string_view kMetricsPath = "/metrics";
constexpr std::string_view kHealthPath = "/healthz";
constexpr std::string_view kLeaderboardPath = "/games/v1/leaderboard";
constexpr std::string_view kScoresPath = "/games/v1/scores";
// Ends with a slash, unlike kScoresPath; route() and scores() correct for that when they cut the
// id out.
constexpr std::string_view kReplaysPath = "/games/v1/replays/";
constexpr std::string_view kWebFiles = "/web/";

bool isWebPage(std::string_view path) {
    return path == "/" || path == "/leaderboard";
}

bool isDatabasePath(std::string_view path) {
    // What passes has at least 6 bytes ("/.json"), which nodePath relies on when it subtracts the
    // slash and the suffix.
    return path.starts_with("/") && path.size() > kSuffix.size() && path.ends_with(kSuffix);
}

bool isServicePath(std::string_view path) {
    // A path such as "/auth/v1/x.json" passes this test and isDatabasePath too, so callers ask
    // this one first.
    return path.starts_with("/games/v1/") || path.starts_with("/auth/v1/");
}

// The methods `path` serves, as an Allow header says them; empty when it serves none.
std::string_view allowedMethods(std::string_view path) {
    if (isServicePath(path)) {
        if (path == kLeaderboardPath) return "GET, HEAD";
        if (path == kScoresPath) return "POST";
        // Indexing just past kScoresPath is in range, because the path equal to it has returned
        // above.
        if (path.starts_with(kReplaysPath) ||
            (path.starts_with(kScoresPath) && path[kScoresPath.size()] == '/')) {
            return "GET, HEAD";
        }
        for (const Endpoint& e : kEndpoints) {
            if (e.path == path) return e.method == "GET" ? "GET, HEAD" : "POST";
        }
        return "";
    }
    if (isDatabasePath(path)) return "GET, HEAD, PUT, PATCH, DELETE";
    if (path == kMetricsPath || path == kHealthPath) return "GET, HEAD";
    if (isWebPage(path) || web::Site::isFile(path)) return "GET, HEAD";
    return "";
}

// The methods some path serves; any other is refused wherever it is sent.
bool servedAnywhere(std::string_view method) {
    for (std::string_view m : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"}) {
        if (m == method) return true;
    }
    return false;
}

// What a refusal tells the client beyond its status: how to authenticate, what to send.
void addContractHeaders(const Request& request, Answer& answer) {
    // An unknown method sent to a path that serves nothing gets an Allow header with an empty
    // value.
    if (answer.status == 405) answer.headers.emplace_back("Allow", allowedMethods(request.path));
    if (answer.status == 401) {
        // Service paths take their token from the Authorization header; database() reads it from
        // the "auth" query parameter, so the two look for a sent token in different places.
        const bool database = !isServicePath(request.path);
        std::string challenge =
            database ? R"(Bearer realm="yumbler database")" : R"(Bearer realm="yumbler")";
        // a token was sent (in the header, or in the query of a database path) and refused
        const bool sent = database ? request.query.find("auth=") != std::string_view::npos
                                   : !request.authorization.empty();
        if (sent) challenge += R"(, error="invalid_token")";
        answer.headers.emplace_back("WWW-Authenticate", std::move(challenge));
    }
}

}  // namespace

size_t maxBodyBytes(std::string_view method, std::string_view path) {
    // The match is exact: a POST to "/games/v1/scores/x", or a PUT to the scores path itself, is
    // held to the JSON limit. The transport uses the same function to cap what it reads, so both
    // sides agree.
    return method == "POST" && path == kScoresPath ? kMaxReplayBytes : kMaxJsonBodyBytes;
}

Router::Router(Store& store, std::string key, Clock clock, RouterOptions options)
    : store_(store),
      limits_(options.limits, clock),
      database_(store, options.sharing),
      accounts_(store, std::move(key), std::move(clock), limits_),
      trustedProxies_(std::move(options.trustedProxies)),
      metrics_(options.metrics),
      scores_(accounts_, options.scores.verifier, options.scores.keptFolder, options.scores.log),
      site_(std::make_unique<web::Site>(accounts_, store)) {}

// Defined here because the header only declares web::Site, and unique_ptr needs the complete type
// to delete it.
Router::~Router() = default;

// The result is a view into the request's own text, so it must not outlive that text.
std::string_view clientAddress(const Request& request,
                               const std::vector<std::string>& trustedProxies) {
    const std::string_view peer = request.clientAddress;
    if (request.forwardedFor.empty()) return peer;
    for (const std::string& proxy : trustedProxies) {
        if (proxy != peer) continue;
        // the proxy appends the address it saw; what comes before it, the client may have made up
        const std::string_view list = request.forwardedFor;
        const size_t comma = list.rfind(',');
        // For the list "a, b" this takes " b" and trims it to "b". A list ending in a comma leaves
        // nothing, and the peer's own address is used instead.
        const std::string_view last = trimmed(comma == list.npos ? list : list.substr(comma + 1));
        return last.empty() ? peer : last;
    }
    return peer;
}

std::string_view Router::routeName(std::string_view path) {
    if (isServicePath(path)) {
        if (path == kLeaderboardPath) return kLeaderboardPath;
        // A prefix test, so the verdict paths with their ids are counted under one name.
        if (path.starts_with(kScoresPath)) return kScoresPath;
        if (path.starts_with(kReplaysPath)) return kReplaysPath;
        for (const Endpoint& e : kEndpoints) {
            if (e.path == path) return e.path;
        }
        // Unknown paths share one name, so clients cannot make the metrics grow by inventing
        // paths.
        return "other";
    }
    if (isDatabasePath(path)) return "database";
    // This returns the caller's own view, not a constant, so the name lives only as long as the
    // text of `path`.
    if (path == kMetricsPath || path == kHealthPath) return path;
    if (isWebPage(path) || path.starts_with(kWebFiles)) return "web";
    return "other";
}

Answer Router::handle(const Request& request) noexcept {
    Answer answer = answered(request);
    try {
        web::addPageHeaders(answer);
    } catch (...) {
        // the answer goes as it is
    }
    return answer;
}

Answer Router::answered(const Request& request) noexcept {
    try {
        // Two nested tries, because a catch clause does not cover what its sibling clauses throw:
        // building an error answer can itself fail, and the outer catch then gives a fixed body.
        try {
            return route(request);
        } catch (const Failure& f) {
            Answer answer = error(f.status, f.what());
            addContractHeaders(request, answer);
            return answer;
        } catch (const RateLimited& r) {
            // Counted under the route's name, not the raw path.
            if (metrics_) metrics_->rateLimited(routeName(request.path));
            Answer answer = error(
                429, "too many requests; try again in " + std::to_string(r.retryAfter) + " s");
            answer.headers.emplace_back("Retry-After", std::to_string(r.retryAfter));
            return answer;
        } catch (const StoreUnavailable&) {
            // The exception's own text is left out here and in the next clause, so internal
            // details do not reach the client.
            return error(503, "the store is unavailable; try again later");
        } catch (const std::exception&) {
            return error(500, "internal error");
        }
    } catch (...) {
        return {500, R"({"error":"internal error"})"};
    }
}

Answer Router::route(const Request& request) {
    const std::string_view path = request.path;
    if (!servedAnywhere(request.method)) throw Failure(405, "method not allowed");
    // Answered before the client address is worked out, and charged to no rate limit, so frequent
    // probes are not refused with 429.
    if (path == kHealthPath) return health(request);
    const std::string_view client = clientAddress(request, trustedProxies_);
    if (path.starts_with(kScoresPath) || path.starts_with(kReplaysPath)) {
        // The rest after the prefix must be empty or start with a slash. "/games/v1/scores/abc"
        // leaves "/abc" and is taken; "/games/v1/scoresheet" leaves "heet" and falls through to
        // service(), which answers 404. The replay prefix gives back its own slash through the -
        // 1.
        const std::string_view rest = path.substr(
            path.starts_with(kScoresPath) ? kScoresPath.size() : kReplaysPath.size() - 1);
        if (rest.empty() || rest.starts_with("/")) return scores(request, client);
    }
    if (isServicePath(path)) return service(request, client);
    if (isDatabasePath(path)) return database(request, client);
    if (path == kMetricsPath && metrics_) {
        if (request.method != "GET" && request.method != "HEAD") {
            throw Failure(405, "method not allowed");
        }
        // The type is stated because the transport labels an answer without a Content-Type as
        // JSON.
        return {200, metrics_->text(), {{"Content-Type", "text/plain; version=0.0.4"}}};
    }
    if (isWebPage(path) || web::Site::isFile(path)) {
        if (request.method != "GET" && request.method != "HEAD") {
            throw Failure(405, "method not allowed");
        }
        if (isWebPage(path)) return site_->page(request);
        // Dereferenced untested: isFile() was true for this path just above, so the two must agree
        // on which paths are files.
        return *web::Site::file(request);
    }
    throw Failure(404, "no such endpoint");
}

Answer Router::health(const Request& request) {
    if (request.method != "GET" && request.method != "HEAD")
        throw Failure(405, "method not allowed");
    // which of the store's reads and writes fail, if any (never the store's own words, which
    // may name its hosts)
    json state = {{"ok", true}};
    try {
        // Only StoreUnavailable is turned into a health state; another exception leaves this
        // method and becomes a 500 in answered().
        store_.check();
    } catch (const StoreUnavailable&) {
        state["ok"] = false;
        state["reads"] = "refused";
    }
    // Refused writes are known through the metrics, so without them this reports on reads alone.
    if (metrics_ && metrics_->writesRefused()) {
        state["ok"] = false;
        state["writes"] = "refused";
    }
    if (!state["ok"]) {
        // When both fail, the message names the reads, while both fields stay in the body. Refused
        // writes alone give 503 with "writes":"refused" and "the store refuses writes".
        state["error"] =
            state.contains("reads") ? "the store refuses reads" : "the store refuses writes";
    }
    return {state["ok"] ? 200 : 503, state.dump()};
}

// A replay sent for its score, the verdict on one, and the replay of a ranked player.
Answer Router::scores(const Request& request, std::string_view client) {
    const std::string_view path = request.path;
    if (path == kScoresPath) {
        if (request.method != "POST") throw Failure(405, "method not allowed");
        // Charged before the replay is read, so a body that is refused uses up allowance too.
        limits_.address(Work::Write, client);
        // 202, because the score is not decided yet: the body carries the id to ask for at
        // "/games/v1/scores/{id}".
        return {202, scores_.submit(request.body, std::string(request.authorization), client).dump()};
    }
    const bool replay = path.starts_with(kReplaysPath);
    if (request.method != "GET") throw Failure(405, "method not allowed");
    const std::optional<std::string> id =
        percentDecoded(path.substr(replay ? kReplaysPath.size() : kScoresPath.size() + 1));
    // Tested after decoding, so an id containing "%2F" is refused like one with a plain slash.
    if (!id || id->empty() || id->find('/') != std::string::npos)
        throw Failure(404, "no such endpoint");
    if (!replay) return {200, scores_.verdict(*id, std::string(request.authorization)).dump()};
    return {200, scores_.replay(*id), {{"Content-Type", "application/octet-stream"}}};
}

Answer Router::database(const Request& request, std::string_view client) {
    const std::optional<Method> method = databaseMethod(request.method);
    const bool write = method && *method != Method::Get;
    // A write is charged twice: here to the address, before the path and token are checked, so
    // failed attempts count, and below to the account once the token has named it.
    if (write) limits_.address(Work::Write, client);
    const Keys path = nodePath(request.path);
    // Comes after nodePath, so a POST to a malformed path gets 400 rather than 405. The
    // dereference of `method` below depends on this check.
    if (!method) throw Failure(405, "method not allowed");
    if (request.body.size() > maxBodyBytes(request.method, request.path))
        throw Failure(413, "the body is over 16 KiB");
    const std::string uid = accounts_.tokenUser(queryValue(request.query, "auth"));
    if (write) limits_.account(Work::Write, uid);
    const bool shallow = queryValue(request.query, "shallow") == "true";
    Answer answer;
    // The body is handed over as a shared pointer, so many readers of one node can be sent the
    // same bytes without a copy each.
    answer.shared = database_.handle(*method, path, shallow, request.body, uid);
    return answer;
}

Answer Router::leaderboard(const Request& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        throw Failure(405, "method not allowed");
    }
    const std::int64_t offset = queryCount(request.query, "offset", 0, kMaxLeaderboardOffset);
    const std::int64_t limit = queryCount(request.query, "limit", 20, Leaderboard::kMaxLimit);
    const std::string authorization(request.authorization);
    // the page polls this: a 304 while nothing changed, gzipped when not
    return web::browserAnswer(request, accounts_.leaderboard(offset, limit, authorization).dump(),
                              "application/json; charset=utf-8",
                              authorization.empty() ? "no-cache" : "private, no-cache",
                              "Accept-Encoding");
}

Answer Router::service(const Request& request, std::string_view client) {
    if (request.path == kLeaderboardPath) return leaderboard(request);
    // HEAD runs the same call as GET; the transport leaves the body out when it sends the answer.
    const std::string_view method = request.method == "HEAD" ? "GET" : request.method;
    for (const Endpoint& e : kEndpoints) {
        if (e.path != request.path) continue;
        if (e.method != method) throw Failure(405, "method not allowed");
        // After the method check, so a 405 costs no allowance, but before the body is measured and
        // parsed, so malformed sign-ins do count.
        if (e.work) limits_.address(*e.work, client);
        if (request.body.size() > maxBodyBytes(request.method, request.path))
            throw Failure(413, "the body is over 16 KiB");
        const json body = e.method == "GET" ? json::object() : serviceBody(request.body);
        return {200, e.call(accounts_, body, std::string(request.authorization)).dump()};
    }
    throw Failure(404, "no such endpoint");
}

}  // namespace cloud
