#include "warp/fast_column_prefix.h"

#include <new>

namespace qor {

std::uint64_t ColumnPrefixBytes(const WarpInputs& inputs) {
    return 2u * kColumnsReadTogether * std::uint64_t{InputRowRunCapacity(inputs)} *
           sizeof(LaneQuad);
}

bool AllocateColumnPrefix(ColumnPrefix& prefix, const WarpInputs& inputs, const SampleRows& rows) {
    const std::uint32_t capacity = InputRowRunCapacity(inputs);
    prefix.runCapacity = capacity;
    prefix.beforeRuns.reset(new (std::nothrow)
                                LaneQuad[std::size_t{kColumnsReadTogether} * capacity]);
    prefix.runPixels.reset(new (std::nothrow)
                               LaneQuad[std::size_t{kColumnsReadTogether} * capacity]);
    prefix.runOfSample = rows.runOfSample.get();
    prefix.placeInRun = rows.placeInRun.get();
    return prefix.beforeRuns && prefix.runPixels;
}

namespace {

// A pixel's channels as 32-bit lanes, kCountUnit in the last, from a 32-bit word holding its three
// bytes at the bottom.
__m128i PixelLanes(std::uint32_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero), zero);
    return _mm_or_si128(lanes, _mm_setr_epi32(0, 0, 0, static_cast<int>(kCountUnit)));
}

// The prefix sums of kColumns neighbouring columns (tables runCapacity entries apart), each row of
// the input visited once for all of them.
template <std::uint32_t kColumns>
void BuildColumns(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                  std::uint32_t firstIx) {
    const InputRowRun* runs = rows.inputRowRuns.get();
    // Local copies: the vector stores below may alias anything, the locals they cannot.
    const std::uint32_t runCount = rows.inputRowRunCount;
    const std::size_t capacity = prefix.runCapacity;
    LaneQuad* const beforeRun = prefix.beforeRuns.get();
    LaneQuad* const runPixel = prefix.runPixels.get();
    const std::uint8_t* const column = in.input + 3u * firstIx;
    const std::uint32_t rowStride = 3u * in.inputWidth;
    // Four columns at once only where a fifth follows them.
    const bool last = kColumns == 1 && firstIx + 1u == in.inputWidth;
    const bool only = in.inputWidth == 1;
    __m128i total[kColumns];
    for (std::uint32_t c = 0; c < kColumns; ++c) {
        total[c] = _mm_setzero_si128();
    }
    std::uint32_t start = 0;
    for (std::uint32_t r = 0; r < runCount; ++r) {
        const InputRowRun run = runs[r];
        const std::uint32_t length = run.end - start;
        const std::uint8_t* const row = column + run.iy * rowStride;
        for (std::uint32_t c = 0; c < kColumns; ++c) {
            const __m128i once = PixelLanes(PixelBytes(row + 3u * c, last, only));
            StoreQuad(beforeRun + c * capacity + r, total[c]);
            StoreQuad(runPixel + c * capacity + r, once);
            total[c] = _mm_add_epi32(total[c], TimesPixel(once, length));
        }
        start = run.end;
    }
    prefix.firstIx = firstIx;
    prefix.builtCount = kColumns;
}

} // namespace

void SelectColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                        std::uint32_t ix) {
    if (ix - prefix.firstIx >= prefix.builtCount) {
        if (ColumnsReadTogether(ix, in.inputWidth) == kColumnsReadTogether) {
            BuildColumns<kColumnsReadTogether>(prefix, rows, in, ix);
        } else {
            BuildColumns<1>(prefix, rows, in, ix);
        }
    }
    const std::size_t table = std::size_t{ix - prefix.firstIx} * prefix.runCapacity;
    prefix.beforeRun = prefix.beforeRuns.get() + table;
    prefix.runPixel = prefix.runPixels.get() + table;
    prefix.ix = ix;
}

} // namespace qor
