#pragma once

#include "warp/warp_inputs.h"

#include <cstdint>
#include <memory>

namespace qor {

// The PGU columns that no later sample column can reach, so that their averages are written while
// their tallies are still in the cache. Sample columns come in increasing u, so with non-decreasing
// lower grid columns c0, and a sample between grid columns c0 and c1 >= c0 lands no further left
// than the leftmost of their grid points: each interpolation step stays between its two ends, up
// to the rounding of differences, which a margin of two columns covers while the values stay
// below 2^24. Once the sample columns reach grid column c, the PGU columns left of the leftmost
// scaled point of grid columns c onwards, less the margin, are finished.
struct FinishedColumns {
    // Per grid column c: the least horizontal value of grid columns c to C - 1, scaled; empty when
    // nothing is finished before the end.
    std::unique_ptr<float[]> leftmostFrom;
};

std::uint64_t FinishedColumnsBytes(const WarpInputs& inputs);

// Empty when the memory cannot be had or a grid value reaches 2^24.
FinishedColumns MeasureFinishedColumns(const WarpInputs& inputs, float scaleX);

// The PGU columns below the one returned get nothing from sample columns whose lower grid column
// is c or beyond.
std::uint32_t FinishedBefore(const FinishedColumns& finished, std::uint32_t c,
                             std::uint32_t pguWidth);

// How many PGU columns the pixel sums keep at once: a power of two that covers, at every grid
// column c, the columns from FinishedBefore(c) up to the rightmost that samples of grid columns up
// to c + 1 can reach (with the same margin, and the columns zeroed ahead), or the PGU width when
// that is no smaller, or nothing is finished.
std::uint32_t ColumnsInFlight(const FinishedColumns& finished, const WarpInputs& inputs,
                              float scaleX);

} // namespace qor
