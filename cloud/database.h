#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "cloud/rules.h"
#include "cloud/store.h"
#include "cloud/tree.h"

namespace cloud {

// The JSON-tree database of the REST protocol: reads and writes of nodes, under the game's
// rules, kept in the store one row per child of a top-level node.
class Database {
  public:
    explicit Database(Store& store) : store_(store) {}

    // The answer (JSON text) to `method` at `path` by the signed-in user `uid`:
    // GET the node (null when absent; with `shallow` its keys with true), PUT the body in its
    // place, PATCH the body's children into it, DELETE it. Throws Failure for a request that
    // is refused (then nothing is written) and StoreUnavailable when the store cannot serve.
    std::string handle(Method method, KeySpan path, bool shallow, std::string_view body,
                       const std::string& uid);

  private:
    std::string read(KeySpan path, bool shallow);
    std::string readTop(const std::string& top, bool shallow);
    // Replaces the record that `path` lies in with what `edit` makes of it.
    void update(KeySpan path, const std::function<json(json)>& edit);

    Store& store_;
    // Room for the last whole-node answer and some: the next one is built without copies.
    std::atomic<size_t> sizeHint_{0};
};

}  // namespace cloud
