// The settings file: values to and from JSON, a broken file moved aside, every change saved.
#include "engine/platform/storage/file_settings_store.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/storage/file_io.h"
#include "engine/platform/storage/kept_aside.h"

namespace eng {

namespace {

using nlohmann::json;

std::optional<SettingsStore::Value> fromJson(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Whole numbers outside int's range are kept as floats rather than wrapped.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<int>::max())) return int(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min()) return int(number);
    }
    if (value.is_number()) return value.get<float>();
    return std::nullopt;
}

// The shortest decimal that reads back as the same float, so 0.35f is saved as 0.35 and not
// as the double 0.3499999940395355.
json shortestJson(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double widened = value;
    std::from_chars(text, end, widened);
    return widened;
}

json toJson(const SettingsStore::Value& value) {
    if (const float* number = std::get_if<float>(&value)) return shortestJson(*number);
    return std::visit([](const auto& v) { return json(v); }, value);
}

}  // namespace

FileSettingsStore::FileSettingsStore(std::string path) : path_(std::move(path)) {
    load();
}

void FileSettingsStore::set(std::string_view key, Value value) {
    if (values_.get(key) == value) return;
    values_.set(key, std::move(value));
    save();
}

bool FileSettingsStore::remove(std::string_view key) {
    if (!values_.remove(key)) return false;
    save();
    return true;
}

void FileSettingsStore::load() {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return;  // first run
    std::string error;
    const auto text = readFile(path_, &error);
    if (!text) {
        Log::error("settings not loaded: " + error);
        return;
    }
    const json root = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) {
        std::string error;
        const std::string bad = keepAside(path_, kKeptAside, error);
        Log::error("settings file " + path_ + " is damaged; starting afresh and " +
                   (bad.empty() ? "could not keep it aside: " + error : "keeping it as " + bad));
        return;
    }
    for (const auto& [key, value] : root.items()) {
        if (auto converted = fromJson(value)) {
            values_.set(key, std::move(*converted));
        } else {
            Log::warning("setting " + key + " in " + path_ + " has an unsupported type; ignored");
        }
    }
}

void FileSettingsStore::save() const {
    json root = json::object();
    for (const auto& [key, value] : values_.values()) root[key] = toJson(value);
    std::string error;
    // Invalid UTF-8 in a value (typed text, say) is replaced rather than losing the whole file.
    const std::string text = root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    if (!writeFileAtomic(path_, text, &error)) {
        Log::error("settings not saved: " + error);
    }
}

}  // namespace eng
