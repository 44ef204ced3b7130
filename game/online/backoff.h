// How long to wait before asking a busy or silent service again.
#pragma once

#include <algorithm>
#include <cmath>

namespace game {

// The wait before the next try after `failures` tries in a row failed: `first` seconds after
// one, doubling with each further one, never more than `last`.
inline double backoffSeconds(int failures, double first, double last) {
    if (failures <= 0) return 0;
    return std::min(last, first * std::ldexp(1.0, std::min(failures - 1, 30)));
}

}  // namespace game
