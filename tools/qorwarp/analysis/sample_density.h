#pragma once

#include "warp/warp_inputs.h"

#include <cstdint>
#include <vector>

namespace qorwarp {

// How many samples of the warp's lattice each PGU pixel takes in, and which PGU pixels lie inside
// the grid's footprint; pixels in the rows of the warped image (top row first).
struct SampleDensity {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Per pixel, the samples it averages: every sample that reaches it under "Bilinear", at most
    // the first five under "Nearest".
    std::vector<std::uint64_t> samples;
    // Per pixel, 1 when its centre lies inside (or on the edge of) one of the grid's cells placed
    // where the warp puts them.
    std::vector<std::uint8_t> footprint;
};

// The counts of the warp's own lattice, sample by sample with the warp's arithmetic, for the PGU
// resolution and the grid of `grid`; its input image and input size are not read. `algorithm` 0 is
// "Nearest", any other "Bilinear". The grid must have at least 2 x 2 points and the PGU must pass
// CheckWarpInputs. Throws std::bad_alloc when the memory cannot be had.
SampleDensity CountSamples(const qor::WarpInputs& grid, std::int32_t algorithm);

struct DensityFigures {
    std::uint64_t footprintPixels = 0;
    std::uint64_t holes = 0;         // pixels of the footprint that no sample reaches
    std::uint64_t reachedPixels = 0; // pixels that take at least one sample
    std::uint64_t leastSamples = 0;  // per reached pixel; all 0 when none is reached
    std::uint64_t medianSamples = 0; // the lower median
    std::uint64_t mostSamples = 0;
};

DensityFigures SummariseDensity(const SampleDensity& density);

} // namespace qorwarp
