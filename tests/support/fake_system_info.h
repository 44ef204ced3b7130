// Machine facts (language, network) set by a test.
#pragma once

#include "engine/platform/storage/system_info.h"

namespace eng {

// System facts set by a test.
class FakeSystemInfo final : public SystemInfo {
  public:
    std::string languageCode = "en";
    bool online = true;

    std::string language() const override { return languageCode; }
    bool reachable() const override { return online; }
};

}  // namespace eng
