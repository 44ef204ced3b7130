// Keeping a damaged file for a look later, under a dated name that is never reused.
#pragma once

#include <string>

namespace eng {

// Moves `file` to "<file>.<UTC date-time to the microsecond>.bad" (names that sort in the
// order the files were kept), never over another file, and removes all but the newest `keep`
// such copies of it. The name it got, or empty with `error` set when it could not be moved.
std::string keepAside(const std::string& file, int keep, std::string& error);

}  // namespace eng
