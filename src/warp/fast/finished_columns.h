#pragma once

#include "warp/fast/destination_axes.h"
#include "warp/warp_inputs.h"

#include <cstdint>
#include <memory>

namespace qor {

// The engine columns that no later sample column can reach, so that their averages are written
// while their tallies are still in the cache. Sample columns come in increasing u, so with
// non-decreasing lower grid columns c0, and a sample between grid columns c0 and c1 >= c0 lands no
// further toward the columns already passed than the nearest of their grid points: each
// interpolation step stays between its two ends, up to the rounding of differences, which a
// margin of two columns covers while the values stay below 2^24. Once the sample columns reach
// grid column c, the engine columns before (in warp order, see DestinationAxes) the first scaled
// point of grid columns c onwards, less the margin, are finished: left of the leftmost where the
// columns rise, right of the rightmost where they fall.
struct FinishedColumns {
    // Per grid column c: the scaled engine-column value of grid columns c to C - 1 that comes
    // first in warp order (the least where the columns rise, the greatest where they fall); empty
    // when nothing is finished before the end.
    std::unique_ptr<float[]> firstFrom;
};

std::uint64_t FinishedColumnsBytes(const WarpInputs& inputs);

// Empty when the memory cannot be had or a grid value reaches 2^24.
FinishedColumns MeasureFinishedColumns(const WarpInputs& inputs, const DestinationAxes& axes);

// The engine columns in places below the one returned get nothing from sample columns whose
// lower grid column is c or beyond.
std::uint32_t FinishedBefore(const FinishedColumns& finished, std::uint32_t c,
                             const DestinationAxes& axes);

// How many engine columns the pixel sums keep at once: a power of two that covers, at every grid
// column c, the places from FinishedBefore(c) up to the last that samples of grid columns up to
// c + 1 can reach (with the same margin, and the columns zeroed ahead), or the column count when
// that is no smaller, or nothing is finished.
std::uint32_t ColumnsInFlight(const FinishedColumns& finished, const WarpInputs& inputs,
                              const DestinationAxes& axes);

} // namespace qor
