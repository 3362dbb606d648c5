/*
 * Keeps a table of the selected input column's pixels, one entry per input row run, with the three
 * channels spread over 16-bit lanes of a 64-bit word. Tables are built for a block of neighbouring
 * columns, and selecting a column inside the current block only moves a pointer. The column alone
 * decides whether to rebuild, so rows and input must stay the same while a block is in use.
 */
#include "warp/fast_column_pixels.h"

#include "warp/fast_input_pixels.h"

#include <emmintrin.h>

#include <new>

namespace qor {

std::uint64_t ColumnPixelsBytes(const WarpInputs& inputs) {
    return kColumnsReadTogether * std::uint64_t{InputRowRunCapacity(inputs)} *
           sizeof(std::uint64_t);
}

bool AllocateColumnPixels(ColumnPixels& pixels, const WarpInputs& inputs) {
    pixels.runCapacity = InputRowRunCapacity(inputs);
    // The entries stay uninitialised until a block is built; a failed allocation yields null and
    // so false, not an exception.
    pixels.tables.reset(new (std::nothrow)
                            std::uint64_t[std::size_t{kColumnsReadTogether} * pixels.runCapacity]);
    return pixels.tables != nullptr;
}

namespace {

// The tables of kColumns neighbouring columns, each row of the input visited once for all of them.
template <std::uint32_t kColumns>
void BuildColumns(ColumnPixels& pixels, const SampleRows& rows, const WarpInputs& in,
                  std::uint32_t firstIx) {
    const InputRowRun* runs = rows.inputRowRuns.get();
    const std::uint32_t runCount = rows.inputRowRunCount;
    const std::size_t capacity = pixels.runCapacity;
    std::uint64_t* const tables = pixels.tables.get();
    const std::uint8_t* const column = in.input + 3u * firstIx;
    const std::uint32_t rowStride = 3u * in.inputWidth;
    // Four columns at once only where a fifth follows them.
    const bool last = kColumns == 1 && firstIx + 1u == in.inputWidth;
    const bool only = in.inputWidth == 1;
    const __m128i zero = _mm_setzero_si128();
    for (std::uint32_t r = 0; r < runCount; ++r) {
        const std::uint8_t* const row = column + runs[r].iy * rowStride;
        for (std::uint32_t c = 0; c < kColumns; ++c) {
            // The word's top byte is 0, and so is the fourth lane: channels 10, 20, 30 become
            // 0x0000001E0014000A.
            const auto bytes = static_cast<int>(PixelBytes(row + 3u * c, last, only));
            // Each byte widened to 16 bits.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(tables + c * capacity + r),
                             _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero));
        }
    }
    pixels.firstIx = firstIx;
    pixels.builtCount = kColumns;
}

} // namespace

void SelectColumnPixels(ColumnPixels& pixels, const SampleRows& rows, const WarpInputs& in,
                        std::uint32_t ix) {
    // The unsigned difference wraps to a huge value for a column left of the block, so one
    // comparison checks both ends.
    if (ix - pixels.firstIx >= pixels.builtCount) {
        if (ColumnsReadTogether(ix, in.inputWidth) == kColumnsReadTogether) {
            BuildColumns<kColumnsReadTogether>(pixels, rows, in, ix);
        } else {
            BuildColumns<1>(pixels, rows, in, ix);
        }
    }
    // Tables lie runCapacity entries apart: with a block from column 5, column 7 starts at 2 x
    // runCapacity.
    pixels.pixel = pixels.tables.get() + std::size_t{ix - pixels.firstIx} * pixels.runCapacity;
    pixels.ix = ix;
}

} // namespace qor
