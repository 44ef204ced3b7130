#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/records.h"
#include "services/result.h"

namespace svc {

// A node of the JSON tree, as the list of its keys from the root: {"ff_highscore", uid}.
// Clients percent-encode each key; a key is never split or joined on '/'.
using NodePath = std::vector<std::string>;

// The JSON-tree database, in the REST protocol of the hosted JSON-tree databases:
// `GET|PUT|PATCH|DELETE {root}{path}.json?auth={ID token}`.
class DatabaseClient {
  public:
    virtual ~DatabaseClient() = default;

    // The database root URL, ending in "/".
    virtual void setRoot(std::string rootUrl) = 0;
    // The ID token that reads and single-value writes carry; empty sends none.
    virtual void setAuthToken(std::string idToken) = 0;

    // Reads the whole node once: completed with its JSON (null when absent), faulted on a
    // connection error, an HTTP error status or a body that is not JSON.
    virtual void readOnce(const NodePath& path, Callback<nlohmann::json> done) = 0;
    // Reads the node's children as records (records.h): each child's key and the text of the
    // fields asked for, without building the whole node's tree: the leaderboard of every
    // player. Faulted as readOnce is.
    virtual void readRecordsOnce(const NodePath& path, const std::vector<std::string>& fields,
                                 Callback<Records> done) = 0;
    // Replaces the node with one value.
    virtual void setValue(const NodePath& path, const nlohmann::json& value,
                          Callback<Nothing> done) = 0;
    // The game's upload: PUT `body` (UTF-8 JSON) to {root}{path}.json?auth={idToken}.
    // Completed when the request finished without a connection error and without an HTTP
    // error status; a request that takes longer than `timeoutSeconds` fails.
    virtual void put(const NodePath& path, const std::string& body, const std::string& idToken,
                     double timeoutSeconds, Callback<Nothing> done) = 0;

    // Requests sent and not yet answered.
    virtual size_t inFlight() const = 0;
};

}  // namespace svc
