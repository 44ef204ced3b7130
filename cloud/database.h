// The JSON-tree database: reads and writes of nodes under the game's rules, and whole-node
// answers shared by every reader that asks at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "cloud/rules.h"
#include "cloud/store.h"
#include "cloud/tree.h"

namespace cloud {

// An answer's text, immutable once made, so that any number of connections can send it.
using Body = std::shared_ptr<const std::string>;

// How long a whole-node answer may serve readers after it was made.
enum class ReadSharing {
    // Only readers that arrive while it is being read share it: right when other servers write
    // to the same store, since their writes never reach this server.
    InFlight,
    // Until the next write under that node: right when every write goes through this server.
    UntilWrite,
};

// The JSON-tree database of the REST protocol: reads and writes of nodes, under the game's
// rules, kept in the store one row per child of a top-level node.
class Database {
  public:
    explicit Database(Store& store, ReadSharing sharing = ReadSharing::InFlight)
        : store_(store), sharing_(sharing) {}

    // The answer (JSON text) to `method` at `path` by the signed-in user `uid`:
    // GET the node (null when absent; with `shallow` its keys with true), PUT the body in its
    // place, PATCH the body's children into it, DELETE it. Throws Failure for a request that
    // is refused (then nothing is written) and StoreUnavailable when the store cannot serve.
    Body handle(Method method, KeySpan path, bool shallow, std::string_view body,
                const std::string& uid);

  private:
    // One whole read of a node and the readers that wait for it.
    struct Round {
        bool done = false;
        Body answer;
        std::exception_ptr failed;
    };
    // One top-level node's shared whole reads. At most one read of it runs at a time; readers
    // that come while the running one is outdated by a write all wait for the one after it.
    struct Node {
        std::uint64_t writes = 0;  // writes under the node begun or finished
        std::shared_ptr<Round> running, next;
        std::uint64_t runningAt = 0;  // `writes` when the running read began
        Body kept;                    // with UntilWrite: the last answer, while still current
        std::uint64_t keptAt = 0;
    };

    std::string read(KeySpan path, bool shallow);
    Body readWhole(const std::string& top);
    // Runs `node`'s `running` read with `lock` released meanwhile.
    void runRead(const std::string& top, Node& node, std::unique_lock<std::mutex>& lock);
    void wroteUnder(const std::string& top);
    std::string readTop(const std::string& top, bool shallow);
    // Replaces the record that `path` lies in with what `edit` makes of it.
    void update(KeySpan path, const std::function<json(json)>& edit);

    // Whole-node answers alive (being sent or kept) hold at most about this much: a new read
    // waits for room, so slow readers of an often-written node cannot pile up copies.
    static constexpr size_t kLiveAnswerBytes = 128 << 20;
    Body liveAnswer(std::string text);
    void waitForRoom();

    Store& store_;
    const ReadSharing sharing_;
    std::mutex liveMutex_;
    std::condition_variable roomFreed_;
    size_t liveBytes_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Node> nodes_;
    // Room for the last whole-node answer and some: the next one is built without copies.
    std::atomic<size_t> sizeHint_{0};
};

}  // namespace cloud
