// Settings in memory: values got, set and removed by key.
#include "engine/platform/storage/memory_settings_store.h"

namespace eng {

std::optional<SettingsStore::Value> MemorySettingsStore::get(std::string_view key) const {
    // The map's transparent std::less<> compares the view directly, with no temporary string
    // built.
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemorySettingsStore::set(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        it->second = std::move(value);
    } else {
        // Only a new key is copied into a string, so the map never depends on the caller's buffer.
        values_.emplace(std::string(key), std::move(value));
    }
}

bool MemorySettingsStore::remove(std::string_view key) {
    const auto it = values_.find(key);
    // False lets FileSettingsStore skip rewriting its file.
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

}  // namespace eng
