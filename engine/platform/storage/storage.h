// The interface to where the program keeps what it writes and finds what it ships with.
#pragma once

#include <string>

namespace eng {

// Where the program keeps what it writes and finds what it ships with.
class Storage {
  public:
    virtual ~Storage() = default;

    // The persistent folder for saves, settings and the log; it exists once this returns,
    // unless it cannot be created (which is logged).
    virtual const std::string& dataFolder() const = 0;

    // The read-only folder of installed data files (e.g. the localization tables); empty when
    // none was found.
    virtual const std::string& streamingAssetsFolder() const = 0;
};

}  // namespace eng
