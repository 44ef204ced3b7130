// The JSON-tree database over REST: URLs, reads and writes.
#include "services/rest_database_client.h"

#include <utility>

namespace svc {

using nlohmann::json;

RestDatabaseClient::RestDatabaseClient(eng::HttpClient& http, double timeoutSeconds)
    : timeoutSeconds_(timeoutSeconds), requests_(http) {}

void RestDatabaseClient::setRoot(std::string rootUrl) {
    // An empty root is left empty, without a slash, because rootMissing() takes emptiness to mean
    // that none is set.
    if (!rootUrl.empty() && rootUrl.back() != '/') rootUrl += '/';
    root_ = std::move(rootUrl);
}

// The path {"scores", "a.b"} gives the root followed by "scores/a%2Eb.json". Keys are encoded one
// at a time, so the only slashes added are those between them; an empty path addresses the root as
// ".json".
std::string RestDatabaseClient::urlOf(const NodePath& path, const std::string& idToken) const {
    std::string url = root_;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0) url += '/';
        url += encodePathKey(path[i]);
    }
    url += ".json";
    if (!idToken.empty()) {
        url += "?auth=";
        url += encodeQueryValue(idToken);
    }
    return url;
}

Call RestDatabaseClient::call(std::string method, const NodePath& path, const std::string& idToken,
                              double timeoutSeconds) const {
    Call c;
    // Copied here because the method is used again, and moved from, for the message below.
    c.request.method = method;
    c.request.url = urlOf(path, idToken);
    c.request.timeoutSeconds = timeoutSeconds;
    // Built from the path alone and not from the URL, whose query holds the token.
    c.what = std::move(method) + " /";
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0) c.what += '/';
        c.what += encodePathKey(path[i]);
    }
    c.secrets = {idToken};
    return c;
}

// True means the fault is already on its way and the caller must return without sending. `done` is
// copied into a task for the next poll, so it never runs inside the caller's own call.
template <class T>
bool RestDatabaseClient::rootMissing(const Callback<T>& done) {
    if (!root_.empty()) return false;
    requests_.later([done] { done(Result<T>::fault("no database root URL is set")); });
    return true;
}

void RestDatabaseClient::readOnce(const NodePath& path, const std::string& idToken,
                                  Callback<json> done) {
    if (rootMissing(done)) return;
    requests_.sendJson(call("GET", path, idToken, timeoutSeconds_), std::move(done));
}

void RestDatabaseClient::readScoresOnce(const NodePath& path, const std::string& idToken,
                                        Callback<std::shared_ptr<wire::ScoreBoard>> done) {
    if (rootMissing(done)) return;
    Call c = call("GET", path, idToken, timeoutSeconds_);
    // Sets this read's own limit on the answer's size; the other requests here leave that field as
    // it is.
    c.request.maxAnswerBytes = kMaxBoardBytes;
    requests_.sendScores(std::move(c), std::move(done));
}

void RestDatabaseClient::setValue(const NodePath& path, const json& value,
                                  const std::string& idToken, Callback<Nothing> done) {
    put(path, jsonText(value), idToken, timeoutSeconds_, std::move(done));
}

// Takes a body that is already JSON text and writes it as it stands. The timeout is the caller's
// to choose; setValue() passes the client's usual one.
void RestDatabaseClient::put(const NodePath& path, const std::string& body,
                             const std::string& idToken, double timeoutSeconds,
                             Callback<Nothing> done) {
    if (rootMissing(done)) return;
    Call c = call("PUT", path, idToken, timeoutSeconds);
    c.request.body = body;
    c.request.headers.emplace_back("Content-Type", "application/json");
    requests_.send(std::move(c), std::move(done));
}

}  // namespace svc
