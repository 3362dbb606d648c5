/*
 * Pins how floats become integers: rounding takes halves away from zero, floor goes down and
 * truncation goes toward zero, with inputs chosen right beside the points where the result
 * changes.
 */
#include "warp/exact_rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor {
namespace {

TEST(ExactRounding, HalvesGoAwayFromZeroAndNothingBelowAHalfRoundsUp) {
    const float belowHalf = std::nextafter(0.5f, 0.0f); // 0.49999997
    // The value just below one half tells exact rounding from adding 0.5 and truncating: in single
    // precision 0.49999997 + 0.5 comes out as 1.0, which would give 1 instead of 0. 8388607.5 is
    // the largest float that has a fraction.
    const std::pair<float, std::int64_t> rounds[] = {{0.0f, 0},
                                                     {belowHalf, 0},
                                                     {0.5f, 1},
                                                     {1.5f, 2},
                                                     {2.5f, 3},
                                                     {-0.5f, -1},
                                                     {-2.5f, -3},
                                                     {-belowHalf, 0},
                                                     {8388607.5f, 8388608},
                                                     {16777216.0f, 16777216},
                                                     {std::nextafter(1.5f, 0.0f), 1}};
    for (const auto& [z, expected] : rounds) {
        EXPECT_EQ(expected, RoundHalfAwayFromZero(z)) << z;
    }
}

TEST(ExactRounding, FloorAndTruncation) {
    const float belowOne = std::nextafter(1.0f, 0.0f);
    EXPECT_EQ(0, FloorToInteger(belowOne));
    EXPECT_EQ(1, FloorToInteger(1.0f));
    // Floor and truncation part below zero: -0.25 goes down to -1, while -0.75 goes up to 0.
    EXPECT_EQ(-1, FloorToInteger(-0.25f));
    EXPECT_EQ(0, TruncateToInteger(-0.75f));
    EXPECT_EQ(4294967295, FloorToInteger(4294967295.0f) - 1); // 2^32 as a float
    EXPECT_EQ(2, FloorToInteger(belowOne + 1.0f)); // rounds up to 2.0 in single precision
}

} // namespace
} // namespace qor
