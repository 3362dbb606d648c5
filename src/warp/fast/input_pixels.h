#pragma once

#include "warp/fast/sample_lattice.h"
#include "warp/warp_inputs.h"

#include "warp/fast/vector/lanes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qor {

// The per-column tables of the input are built for a block of neighbouring input columns at once,
// row by row: the pixels of one input row share its cache lines, while a column's rows lie a whole
// input row apart. The pixel tables of "Nearest" take blocks of kPixelTableColumns
// (column_pixels.h), the prefix sums blocks of kPrefixColumns (column_prefix.h).

// A walk down the input asks for the input row this many runs of samples ahead of the one it
// reads: its rows lie a whole input row apart, one or two cache lines of each read.
inline constexpr std::uint32_t kInputRunsAhead = 64;

// Asks for the `bytes` of the input row kInputRunsAhead runs after run r (or the last run's) that a
// walk down the input from `column` reads: they may lie on two cache lines.
inline void AskForRowAhead(const InputRowRun* runs, std::uint32_t r, std::uint32_t runCount,
                           const std::uint8_t* column, std::size_t rowStride, std::size_t bytes) {
    const std::uint8_t* const ahead =
        column + runs[std::min(r + kInputRunsAhead, runCount - 1u)].iy * rowStride;
    lanes::Prefetch(ahead);
    lanes::Prefetch(ahead + (bytes - 1u));
}

// A walk down the input for the tables of kColumns neighbouring input columns from firstIx: for
// each run of samples on one input row, visit(r, run, row), `row` that row's pixel of the first
// column, with the row kInputRunsAhead runs ahead asked for from the cache.
template <std::uint32_t kColumns, typename Visit>
void WalkDownInput(const SampleRows& rows, const WarpInputs& in, std::uint32_t firstIx,
                   Visit visit) {
    const InputRowRun* const runs = rows.inputRowRuns.get();
    // Local copies: the visit's stores may alias anything, the locals they cannot.
    const std::uint32_t runCount = rows.inputRowRunCount;
    const std::uint8_t* const column = in.input + std::size_t{3} * firstIx;
    const std::size_t rowStride = std::size_t{3} * in.inputWidth;
    for (std::uint32_t r = 0; r < runCount; ++r) {
        const InputRowRun run = runs[r];
        AskForRowAhead(runs, r, runCount, column, rowStride, std::size_t{3} * kColumns);
        visit(r, run, column + run.iy * rowStride);
    }
}

// The built columns: firstIx to firstIx + count - 1.
struct ColumnBlock {
    std::uint32_t firstIx = 0;
    std::uint32_t count = 0;
};

// The place of input column ix in its block of kBlockColumns. When ix is not in the block, the
// block holding it is built first through build(std::integral_constant<std::uint32_t, n>{},
// firstIx): the kBlockColumns columns from ix on, or the input's last ones where fewer follow ix
// (the columns come in increasing u, so none before ix is asked for again), or ix alone in an
// input narrower than that.
template <std::uint32_t kBlockColumns, typename Build>
std::uint32_t PlaceInBlock(ColumnBlock& block, std::uint32_t ix, std::uint32_t inputWidth,
                           Build build) {
    if (ix - block.firstIx >= block.count) {
        if (inputWidth >= kBlockColumns) {
            const std::uint32_t first = std::min(ix, inputWidth - kBlockColumns);
            build(std::integral_constant<std::uint32_t, kBlockColumns>{}, first);
            block = {first, kBlockColumns};
        } else {
            build(std::integral_constant<std::uint32_t, 1>{}, ix);
            block = {ix, 1};
        }
    }
    return ix - block.firstIx;
}

// The three channel bytes of the pixel at `pixel` in the low bytes of a 32-bit word, read as one
// word (little-endian on every target) with the byte after it, the next pixel's; in the last
// column of the input with the byte before it, and in a one-pixel-wide input byte by byte.
inline std::uint32_t PixelBytes(const std::uint8_t* pixel, bool lastColumn, bool onlyColumn) {
    std::uint32_t word = 0;
    if (!lastColumn) {
        std::memcpy(&word, pixel, sizeof word);
        return word & 0xFFFFFFu;
    }
    if (!onlyColumn) {
        std::memcpy(&word, pixel - 1, sizeof word);
        return word >> 8;
    }
    return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
}

} // namespace qor
