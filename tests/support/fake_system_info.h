// Machine facts (language, network) set by a test.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/storage/system_info.h"

namespace eng {

// System facts set by a test.
class FakeSystemInfo final : public SystemInfo {
  public:
    std::string languageCode = "en";
    bool online = true;

    std::string language() const override { return languageCode; }
    bool reachable() const override { return online; }
    bool openInBrowser(const std::string& url) const override {
        opened.push_back(url);
        return true;
    }
    mutable std::vector<std::string> opened;  // the addresses the game asked a browser for
};

}  // namespace eng
