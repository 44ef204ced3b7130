// Reads and writes of the JSON tree, and whole-node reads shared between readers.
#include "cloud/database.h"

#include "cloud/failure.h"
#include "wire/records.h"

namespace cloud {
namespace {

// The keys of an object, each with true; any other value as it is.
json shallowOf(const json& value) {
    if (!value.is_object()) return value;
    json keys = json::object();
    for (const auto& [key, child] : value.items()) keys[key] = true;
    return keys;
}

// `key` as a JSON string. Keys hold no control characters, so only quotes and backslashes
// need escaping.
void appendQuoted(std::string& out, std::string_view key) {
    out += '"';
    for (char c : key) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

Body Database::handle(Method method, KeySpan path, bool shallow, std::string_view body,
                      const std::string& uid) {
    const auto text = [](std::string s) {
        return std::make_shared<const std::string>(std::move(s));
    };
    if (path.size() > kMaxDepth) throw Failure(400, "path too deep");
    checkAccess(method, path, uid);
    if (method == Method::Get) {
        return path.size() == 1 && !shallow ? readWhole(path[0]) : text(read(path, shallow));
    }
    if (shallow) throw Failure(400, "shallow is only for reads");
    if (path.size() < 2) throw Failure(403, "permission denied");  // the rules allow no such write

    const KeySpan inside = path.subspan(2);
    switch (method) {
        case Method::Put: {
            json value = normalized(parseBody(body, kMaxDepth - path.size()));
            update(path, [&](json record) { return withValue(std::move(record), inside, value); });
            return text(value.dump());
        }
        case Method::Patch: {
            const json children = parseBody(body, kMaxDepth - path.size());
            if (!children.is_object()) throw Failure(400, "a PATCH body is an object");
            update(path, [&](json record) {
                Keys at(inside.begin(), inside.end());
                at.emplace_back();
                for (const auto& [key, child] : children.items()) {
                    at.back() = key;
                    record = withValue(std::move(record), at, normalized(child));
                }
                return record;
            });
            return text(children.dump());
        }
        case Method::Delete:
            update(path, [&](json record) { return withValue(std::move(record), inside, json()); });
            return text("null");
        case Method::Get:
            break;
    }
    throw Failure(405, "method not allowed");
}

std::string Database::read(KeySpan path, bool shallow) {
    if (path.size() == 1) return readTop(path[0], shallow);
    const std::optional<std::string> record = store_.child(path[0], path[1]);
    if (!record) return "null";
    const json value = valueAt(json::parse(*record), path.subspan(2));
    return (shallow ? shallowOf(value) : value).dump();
}

// A whole top-level node is put together from the stored JSON of its children as they are,
// without parsing them: a read of 100,000 players is one scan and one string.
std::string Database::readTop(const std::string& top, bool shallow) {
    std::string out = "{";
    if (!shallow) out.reserve(sizeHint_.load(std::memory_order_relaxed));
    store_.children(top, [&](std::string_view key, std::string_view value) {
        if (out.size() > 1) out += ',';
        appendQuoted(out, key);
        out += ':';
        if (shallow) {
            out += "true";
        } else {
            out += value;
        }
    });
    if (out.size() == 1) return "null";
    out += '}';
    if (!shallow) sizeHint_.store(out.size() + out.size() / 8, std::memory_order_relaxed);
    return out;
}

// A whole node is read once for every reader that asks while that read runs, and, with
// UntilWrite, kept for later readers until a write under the node.
Body Database::readWhole(const std::string& top) {
    std::unique_lock lock(mutex_);
    Node& node = nodes_[top];
    if (sharing_ == ReadSharing::UntilWrite && node.kept && node.keptAt == node.writes) {
        return node.kept;
    }
    std::shared_ptr<Round> round;
    if (node.running && node.runningAt == node.writes) {
        round = node.running;  // begun since the last write: as current as a read of our own
    } else if (node.running || node.next) {
        const bool runsNext = !node.next;
        if (runsNext) node.next = std::make_shared<Round>();
        round = node.next;
        if (runsNext) {
            changed_.wait(lock, [&] { return !node.running; });
            // a read that failed before it answers this round too (below)
            if (!round->done) {
                node.running = std::move(node.next);
                runRead(top, node, lock);
            }
        }
    } else {
        round = node.running = std::make_shared<Round>();
        runRead(top, node, lock);
    }
    changed_.wait(lock, [&] { return round->done; });
    if (round->failed) std::rethrow_exception(round->failed);
    return round->answer;
}

void Database::runRead(const std::string& top, Node& node, std::unique_lock<std::mutex>& lock) {
    const std::shared_ptr<Round> round = node.running;
    const std::uint64_t at = node.runningAt = node.writes;
    lock.unlock();
    try {
        waitForRoom();
        round->answer = liveAnswer(readTop(top, false));
    } catch (...) {
        round->failed = std::current_exception();
    }
    lock.lock();
    round->done = true;
    node.running.reset();
    // The readers waiting for the next read share this one's failure rather than wait a whole
    // deadline more for a store that has just failed to answer.
    if (round->failed && node.next) {
        node.next->failed = round->failed;
        node.next->done = true;
        node.next.reset();
    }
    if (sharing_ == ReadSharing::UntilWrite && round->answer && at == node.writes) {
        node.kept = round->answer;
        node.keptAt = at;
    }
    changed_.notify_all();
}

Body Database::liveAnswer(std::string text) {
    const size_t bytes = text.size();
    {
        std::lock_guard lock(liveMutex_);
        liveBytes_ += bytes;
    }
    return Body(new const std::string(std::move(text)), [this, bytes](const std::string* gone) {
        delete gone;
        {
            std::lock_guard lock(liveMutex_);
            liveBytes_ -= bytes;
        }
        roomFreed_.notify_all();
    });
}

// Room for one more answer of the last one's size; a single answer larger than the whole
// room is still made when no other is alive.
void Database::waitForRoom() {
    const size_t expected = sizeHint_.load(std::memory_order_relaxed);
    std::unique_lock lock(liveMutex_);
    roomFreed_.wait(lock,
                    [&] { return liveBytes_ == 0 || liveBytes_ + expected <= kLiveAnswerBytes; });
}

// Counted as it begins and as it ends, so that no read that may have missed it is shared
// after it.
void Database::wroteUnder(const std::string& top) {
    std::lock_guard lock(mutex_);
    const auto it = nodes_.find(top);
    if (it == nodes_.end()) return;
    ++it->second.writes;
    it->second.kept.reset();
}

void Database::update(KeySpan path, const std::function<json(json)>& edit) {
    const std::string& top = path[0];
    const std::string& key = path[1];
    wroteUnder(top);
    struct Finished {
        Database& database;
        const std::string& top;
        ~Finished() { database.wroteUnder(top); }
    } finished{*this, top};
    wire::Listing was, shown;
    store_.updateChild(top, key, [&](const std::optional<std::string>& current) {
        const json before = current ? json::parse(*current) : json();
        json record = edit(before);
        checkRecord(top, key, record);
        if (top == wire::kScoresNode) {
            was = wire::listingOf(before);
            shown = wire::listingOf(record);
        }
        return record.is_null() ? std::nullopt : std::optional<std::string>(record.dump());
    });
    // A ranked player's rows show the name and listing of their score record as it is now: a
    // player who unlists or deletes the record leaves the boards' rows at once. A write that
    // leaves both as they were costs the boards nothing; one that changes them relists the
    // player in a transaction of its own, which changes nothing for a player not ranked. The
    // ranked scores themselves come only from games the cloud has played.
    if (shown.name != was.name || shown.listed != was.listed) {
        store_.relistRanked(key, shown.name, shown.listed);
    }
}

}  // namespace cloud
