// The program's one seeded random source.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

// The one random source of the program; `--seed` makes every draw repeatable.
class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }

    // Both ends included; the bounds may come in either order.
    int range(int a, int b);
    float range(float a, float b);
    double value();  // in [0, 1]
    uint64_t bits() { return gen_(); }  // 64 random bits

private:
    std::mt19937_64 gen_;
};

}  // namespace eng
