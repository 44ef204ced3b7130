// Tests of the random source: ranges include their ends, and a seed repeats its draws.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/random.h"

using namespace eng;

// Checks the random source through many draws from fixed seeds, so each run sees the same values.
// Integer arguments pick the range that includes both ends, and float arguments pick the
// continuous one.
TEST(Random, IntegerRangesIncludeBothEnds) {
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.range(1, 4);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 4);
        seen.insert(v);
    }
    // Four different values between 1 and 4 mean that both ends were drawn.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(r.range(5, 5), 5);
    // Bounds given in the wrong order still describe the range from 3 to 9.
    const int swapped = r.range(9, 3);
    EXPECT_GE(swapped, 3);
    EXPECT_LE(swapped, 9);
}

TEST(Random, FloatRangesStayWithinTheirBounds) {
    Random r(7);
    for (int i = 0; i < 2000; ++i) {
        const float v = r.range(0.5f, 1.5f);
        ASSERT_GE(v, 0.5f);
        ASSERT_LE(v, 1.5f);
    }
}

TEST(Random, TheSameSeedGivesTheSameDraws) {
    Random a(42), b(42), c(43);
    std::vector<int> da, db, dc;
    for (int i = 0; i < 20; ++i) {
        da.push_back(a.range(0, 1000));
        db.push_back(b.range(0, 1000));
        dc.push_back(c.range(0, 1000));
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
}
