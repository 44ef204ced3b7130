// Persistent key-value settings of one type each, read with fallbacks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

// Persistent key-value settings (high score, volume, language, ...). A value has one type;
// reading it as another type gives the fallback, except that an int reads as a float.
class SettingsStore {
  public:
    using Value = std::variant<int, float, std::string>;

    virtual ~SettingsStore() = default;

    virtual std::optional<Value> get(std::string_view key) const = 0;
    virtual void set(std::string_view key, Value value) = 0;
    // False when there was no such key.
    virtual bool remove(std::string_view key) = 0;

    bool has(std::string_view key) const { return get(key).has_value(); }

    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;

    void setInt(std::string_view key, int value) { set(key, value); }
    void setFloat(std::string_view key, float value) { set(key, value); }
    void setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }
};

}  // namespace eng
