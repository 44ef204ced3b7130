// The interface to the machine facts the game adapts to: language and network.
#pragma once

#include <string>

namespace eng {

// Facts about the machine the game adapts to.
class SystemInfo {
  public:
    virtual ~SystemInfo() = default;

    // Two-letter lower-case language code ("en", "ar"); "en" when the system names none.
    virtual std::string language() const = 0;

    // Whether the network is worth trying; online features stay off when it is not.
    virtual bool reachable() const = 0;
};

}  // namespace eng
