#pragma once

#include "warp/fast_pixel_sums.h"
#include "warp/fast_sample_lattice.h"
#include "warp/warp_inputs.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace qor {

// Sums of the input column's pixels over the first j samples of a column, lane-wise as in the pixel
// sums (counts in the last lane), modulo 2^32: a run of up to kLongestRun samples is the difference
// of two entries.
struct ColumnPrefix {
    std::unique_ptr<LaneQuad[]> sums;
    std::uint32_t ix = std::numeric_limits<std::uint32_t>::max();
};

// Entries past the last one that the building may write into.
inline constexpr std::uint32_t kPrefixSlack = 3;

std::uint64_t ColumnPrefixBytes(std::uint32_t rowSamples);

// Fills the prefix sums for input column ix.
void BuildColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                       std::uint32_t ix);

} // namespace qor
