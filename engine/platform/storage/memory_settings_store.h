// Settings that live only as long as the object, for tests and as the file store's working copy.
#pragma once

#include <functional>
#include <map>

#include "engine/platform/storage/settings_store.h"

namespace eng {

// Settings that live only as long as the object: the test double, and the working copy of
// FileSettingsStore.
class MemorySettingsStore final : public SettingsStore {
  public:
    using Values = std::map<std::string, Value, std::less<>>;

    std::optional<Value> get(std::string_view key) const override;
    void set(std::string_view key, Value value) override;
    bool remove(std::string_view key) override;

    const Values& values() const { return values_; }

  private:
    Values values_;
};

}  // namespace eng
