#pragma once

#include "warp/fast/destination_axes.h"
#include "warp/warp_inputs.h"

#include <cstdint>

namespace qor {

// The fast warp, output identical byte for byte to WarpImageReference for every input that passed
// CheckWarpInputs. Instead of evaluating every sample it follows each column of samples through
// each grid cell, where the destination moves monotonically with v: it finds where the destination
// pixel changes and adds each run of samples at once (under "Bilinear" from prefix sums of the
// input column, several neighbouring columns together). Returns 0, or 15 when its working memory
// cannot be allocated (the output is then untouched). Starts no thread.
std::uint32_t WarpImageFast(const WarpInputs& inputs, std::int32_t algorithm, std::uint8_t* output);

// The run-by-run engine WarpImageFast uses, whatever working memory its tables take: for tests that
// hold it to the reference also on PGUs too narrow for WarpImageFast to choose it.
std::uint32_t WarpImageByRuns(const WarpInputs& inputs, std::int32_t algorithm,
                              std::uint8_t* output);

// The same with the destination axes given rather than chosen from the grid: any choice gives the
// same output, for tests that hold every one of them to the reference.
std::uint32_t WarpImageByRuns(const WarpInputs& inputs, std::int32_t algorithm,
                              std::uint8_t* output, const DestinationAxes& axes);

// The working memory WarpImageFast allocates for these inputs, in bytes: never more than 32 per PGU
// pixel (where its tables would not fit, it runs the reference warp, which takes exactly 32).
std::uint64_t FastWarpWorkingBytes(const WarpInputs& inputs, std::int32_t algorithm);

} // namespace qor
