// The interface to the machine the game adapts to: its language, its network, its browser.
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

    // Opens an http:// or https:// address in the desktop's browser; false when there is none
    // (headless, no desktop) or the address is not a web address.
    virtual bool openInBrowser(const std::string& url) const {
        (void)url;
        return false;
    }
};

}  // namespace eng
