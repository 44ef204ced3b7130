// The JSON-tree database the game keeps its records in: the interface its clients implement.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/result.h"
#include "wire/score_board.h"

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

    // Every request carries the ID token it is given (the caller keeps it; an empty one sends
    // none).
    // Reads the whole node once: completed with its JSON (null when absent), faulted on a
    // connection error, an HTTP error status or a body that is not JSON.
    virtual void readOnce(const NodePath& path, const std::string& idToken,
                          Callback<nlohmann::json> done) = 0;
    // Reads the node's children as score records (wire/score_board.h), without building the
    // whole node's tree: the leaderboard of every player. Faulted as readOnce is. The board is
    // the caller's to keep or to hand to a thread; what nobody keeps is freed off the frame.
    virtual void readScoresOnce(const NodePath& path, const std::string& idToken,
                                Callback<std::shared_ptr<wire::ScoreBoard>> done) = 0;
    // Replaces the node with one value.
    virtual void setValue(const NodePath& path, const nlohmann::json& value,
                          const std::string& idToken, Callback<Nothing> done) = 0;
    // The game's upload: PUT `body` (UTF-8 JSON) to {root}{path}.json?auth={idToken}.
    // Completed when the request finished without a connection error and without an HTTP
    // error status; a request that takes longer than `timeoutSeconds` fails.
    virtual void put(const NodePath& path, const std::string& body, const std::string& idToken,
                     double timeoutSeconds, Callback<Nothing> done) = 0;

    // Requests sent and not yet answered.
    virtual size_t inFlight() const = 0;
};

}  // namespace svc
