#pragma once

#include "warp/fast/input_pixels.h"
#include "warp/fast/sample_lattice.h"
#include "warp/warp_inputs.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace qor {

// The input columns one walk down the input builds the "Nearest" pixel tables of: eight took 1 to
// 14 % longer over the benchmark's family, thirty-two up to 8 % longer.
inline constexpr std::uint32_t kPixelTableColumns = 16;

// Under "Nearest": per run of samples on one input row, that row's pixel of an input column,
// channel k in bits 16k to 16k + 15, so that the five samples a pixel takes add up in one integer
// (5 x 255 cannot carry into the next channel). Built for kPixelTableColumns neighbouring input
// columns at once, one of them selected at a time.
struct ColumnPixels {
    std::unique_ptr<std::uint64_t[]> tables; // kPixelTableColumns tables of runCapacity entries
    std::uint32_t runCapacity = 0;
    ColumnBlock block;
    // The selected column and its table.
    std::uint32_t ix = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t* pixel = nullptr;
};

std::uint64_t ColumnPixelsBytes(const WarpInputs& inputs);

// False when the memory cannot be had.
bool AllocateColumnPixels(ColumnPixels& pixels, const WarpInputs& inputs);

// Selects the table of input column ix, building it (with those of the next columns) when it is
// not at hand.
void SelectColumnPixels(ColumnPixels& pixels, const SampleRows& rows, const WarpInputs& in,
                        std::uint32_t ix);

} // namespace qor
