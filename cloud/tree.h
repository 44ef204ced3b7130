#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Values of the JSON tree: strings, numbers, booleans and objects. A null or an empty object
// is no value at all, so writing one removes a node, and a node left with no children goes.
namespace cloud {

using nlohmann::json;
using Keys = std::vector<std::string>;
using KeySpan = std::span<const std::string>;

constexpr size_t kMaxDepth = 32;      // keys from the root to the deepest value
constexpr size_t kMaxKeyBytes = 768;  // UTF-8 bytes of one key

// A key: 1 to 768 bytes of UTF-8 without control characters or any of . $ # [ ] /
bool validKey(std::string_view key);

// A request body, its nulls kept. Failure 400 for text that is not JSON, an array, an
// invalid key, or a value nested more than `depthLeft` levels deep.
json parseBody(std::string_view body, size_t depthLeft);

// A parsed body as a tree value: nulls and empty objects dropped, null when nothing is left.
json normalized(json value);

// The value at `path` under `node`, null when absent.
json valueAt(const json& node, KeySpan path);

// `node` with `value` at `path` (a null value removes it); objects are made on the way down
// and emptied ones dropped on the way up. Null when nothing is left.
json withValue(json node, KeySpan path, json value);

}  // namespace cloud
