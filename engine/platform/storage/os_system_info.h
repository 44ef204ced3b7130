// The machine's language from the locale variables and whether a network interface is up.
#pragma once

#include "engine/platform/storage/env_lookup.h"
#include "engine/platform/storage/system_info.h"

namespace eng {

// The language comes from the locale variables (LC_ALL, then LC_MESSAGES, then LANG, the order
// in which the C library looks for the language of messages); the network counts as reachable
// when an interface other than loopback is up with an address.
class OsSystemInfo final : public SystemInfo {
  public:
    explicit OsSystemInfo(EnvLookup env = processEnvironment);

    std::string language() const override;
    bool reachable() const override;
    // Through xdg-open, started without a shell, the address its only argument.
    bool openInBrowser(const std::string& url) const override;

  private:
    EnvLookup env_;
};

}  // namespace eng
