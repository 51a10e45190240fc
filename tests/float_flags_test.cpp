// Float results must be the same in every build type and on every machine, or golden runs
// recorded in one build fail in another: no fused multiply-add contraction, no fast-math.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 rounds to 1 + 2^-11 (the tie goes to even), so the
// rounded product minus 1 + 2^-11 is 0. A fused multiply-add skips that rounding and gives 2^-24.
TEST(FloatFlags, AMultiplyThenAddIsRoundedTwice) {
    volatile float a = 1.0f + 0x1p-12f;
    volatile float b = 1.0f + 0x1p-11f;
    float x = a, y = b;
    EXPECT_EQ(x * x - y, 0.0f);
}

// Fast-math assumes no NaN and folds this test away to false.
TEST(FloatFlags, ANaNIsStillSeen) {
    volatile float nan = std::numeric_limits<float>::quiet_NaN();
    float value = nan;
    EXPECT_TRUE(std::isnan(value));
    EXPECT_FALSE(value == value);
}
