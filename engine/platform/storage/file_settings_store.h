// Settings kept in one JSON file, rewritten atomically on every change.
#pragma once

#include <string>

#include "engine/platform/storage/memory_settings_store.h"

namespace eng {

// Settings kept in one JSON file (an object of key -> value), rewritten atomically on every
// change so that a crash never loses more than the change in flight.
class FileSettingsStore final : public SettingsStore {
  public:
    static constexpr int kKeptAside = 5;

    // Loads the file if there is one. A file that cannot be parsed is logged and kept aside as
    // "<path>.<time>.bad" (for the player or a bug report; never over an older one, the
    // newest kKeptAside are kept) and the store starts empty.
    explicit FileSettingsStore(std::string path);

    std::optional<Value> get(std::string_view key) const override { return values_.get(key); }
    void set(std::string_view key, Value value) override;
    bool remove(std::string_view key) override;

    const std::string& path() const { return path_; }

  private:
    void load();
    void save() const;

    std::string path_;
    MemorySettingsStore values_;
};

}  // namespace eng
