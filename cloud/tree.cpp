/*
 * Turns request text into JSON tree values, and reads or rewrites the value at a path of keys.
 * parseBody refuses what the tree cannot hold, and normalized drops what counts as no value.
 * withValue drops only nulls, so the value given to it should be normalized already.
 */
#include "cloud/tree.h"

#include "cloud/failure.h"
#include "cloud/text.h"

namespace cloud {
namespace {

void checkStorable(const json& value) {
    if (value.is_array()) throw Failure(400, "arrays are not stored");
    if (!value.is_object()) return;
    for (const auto& [key, child] : value.items()) {
        if (!validKey(key)) throw Failure(400, "invalid key in body");
        checkStorable(child);
    }
}

}  // namespace

bool validKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyBytes || !utf8Length(key)) return false;
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7f) return false;
        if (c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/') return false;
    }
    return true;
}

json parseBody(std::string_view body, size_t depthLeft) {
    bool tooDeep = false;
    // The outermost value is at depth 0: with `depthLeft` 1, {"a":1} passes and {"a":{"b":1}} does
    // not. Limiting depth here also bounds the recursion of checkStorable.
    const json::parser_callback_t watchDepth = [&](int depth, json::parse_event_t, json&) {
        if (size_t(depth) > depthLeft) tooDeep = true;
        return !tooDeep;
    };
    json value = json::parse(body, watchDepth, false);
    // Tested first because a body abandoned for its depth can also come back discarded, which
    // would be reported as invalid JSON.
    if (tooDeep) throw Failure(400, "body nested too deeply");
    if (value.is_discarded()) throw Failure(400, "invalid JSON");
    checkStorable(value);
    return value;
}

json normalized(json value) {
    if (!value.is_object()) return value;
    json out = json::object();
    for (auto& [key, child] : value.items()) {
        // Children go first, so emptiness spreads upwards: {"a":{"b":null}} becomes null.
        json kept = normalized(std::move(child));
        if (!kept.is_null()) out[key] = std::move(kept);
    }
    return out.empty() ? json() : out;
}

json valueAt(const json& node, KeySpan path) {
    const json* at = &node;
    for (const std::string& key : path) {
        if (!at->is_object()) return nullptr;
        const auto it = at->find(key);
        if (it == at->end()) return nullptr;
        at = &*it;
    }
    return *at;
}

json withValue(json node, KeySpan path, json value) {
    if (path.empty()) return value;
    if (!node.is_object()) node = json::object();  // writing below a leaf replaces the leaf
    const std::string& key = path.front();
    const auto it = node.find(key);
    // The child is moved out instead of copied; the slot left behind is erased or overwritten just
    // below.
    json child =
        withValue(it == node.end() ? json() : std::move(*it), path.subspan(1), std::move(value));
    if (child.is_null()) {
        node.erase(key);
    } else {
        node[key] = std::move(child);
    }
    return node.empty() ? json() : node;
}

}  // namespace cloud
