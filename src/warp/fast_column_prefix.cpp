#include "warp/fast_column_prefix.h"

#include <new>

namespace qor {

std::uint64_t ColumnPrefixBytes(const WarpInputs& inputs) {
    return 2u * std::uint64_t{InputRowRunCapacity(inputs)} * sizeof(LaneQuad);
}

bool AllocateColumnPrefix(ColumnPrefix& prefix, const WarpInputs& inputs, const SampleRows& rows) {
    const std::uint32_t capacity = InputRowRunCapacity(inputs);
    prefix.beforeRun.reset(new (std::nothrow) LaneQuad[capacity]);
    prefix.runPixel.reset(new (std::nothrow) LaneQuad[capacity]);
    prefix.runOfSample = rows.runOfSample.get();
    prefix.placeInRun = rows.placeInRun.get();
    return prefix.beforeRun && prefix.runPixel;
}

void BuildColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                       std::uint32_t ix) {
    const std::uint8_t* column = in.input + 3u * ix;
    const std::uint32_t rowStride = 3u * in.inputWidth;
    const InputRowRun* runs = rows.inputRowRuns.get();
    // Local copies: the vector stores below may alias anything, the locals they cannot.
    const std::uint32_t runCount = rows.inputRowRunCount;
    LaneQuad* const beforeRun = prefix.beforeRun.get();
    LaneQuad* const runPixel = prefix.runPixel.get();
    __m128i total = _mm_setzero_si128();
    std::uint32_t start = 0;
    for (std::uint32_t r = 0; r < runCount; ++r) {
        const InputRowRun run = runs[r];
        const std::uint8_t* pixel = column + run.iy * rowStride;
        const __m128i once =
            _mm_setr_epi32(pixel[0], pixel[1], pixel[2], static_cast<int>(kCountUnit));
        StoreQuad(beforeRun + r, total);
        StoreQuad(runPixel + r, once);
        total = _mm_add_epi32(total, TimesPixel(once, run.end - start));
        start = run.end;
    }
    prefix.ix = ix;
}

} // namespace qor
