// Evenly spread draws from the seeded random source: integer and float ranges, values in [0, 1].
#include "engine/core/random.h"

#include <utility>

namespace eng {

int Random::range(int a, int b) {
    if (a > b) std::swap(a, b);
    const uint64_t span = uint64_t(int64_t(b) - int64_t(a)) + 1;
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = gen_(); while (r >= limit);
    return int(int64_t(a) + int64_t(r % span));
}

double Random::value() {
    constexpr uint64_t kSteps = 1ull << 53;
    return double(gen_() % (kSteps + 1)) / double(kSteps);
}

float Random::range(float a, float b) { return a + float(value()) * (b - a); }

}  // namespace eng
