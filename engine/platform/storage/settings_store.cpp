// Typed reads of settings that fall back when a key is missing or of another type.
#include "engine/platform/storage/settings_store.h"

namespace eng {

int SettingsStore::getInt(std::string_view key, int fallback) const {
    const auto value = get(key);
    const int* number = value ? std::get_if<int>(&*value) : nullptr;
    return number ? *number : fallback;
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
    const auto value = get(key);
    if (!value) return fallback;
    if (const float* number = std::get_if<float>(&*value)) return *number;
    if (const int* number = std::get_if<int>(&*value)) return float(*number);
    return fallback;
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
    const auto value = get(key);
    const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text ? *text : std::string(fallback);
}

}  // namespace eng
