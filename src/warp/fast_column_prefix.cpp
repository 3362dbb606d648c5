#include "warp/fast_column_prefix.h"

namespace qor {

std::uint64_t ColumnPrefixBytes(std::uint32_t rowSamples) {
    return (std::uint64_t{rowSamples} + 1u) * sizeof(LaneQuad);
}

void BuildColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                       std::uint32_t ix) {
    LaneQuad* sums = prefix.sums.get();
    const std::uint8_t* column = in.input + 3u * ix;
    const std::uint32_t rowStride = 3u * in.inputWidth;
    __m128i total = _mm_setzero_si128();
    StoreQuad(sums, total);
    std::uint32_t j = 0;
    for (std::uint32_t r = 0; r < rows.inputRowRunCount; ++r) {
        const InputRowRun run = rows.inputRowRuns[r];
        const std::uint8_t* pixel = column + run.iy * rowStride;
        const __m128i sample =
            _mm_setr_epi32(pixel[0], pixel[1], pixel[2], static_cast<int>(kCountUnit));
        LaneQuad* out = sums + j + 1u;
        LaneQuad* const outEnd = sums + run.end + 1u;
        const __m128i twice = _mm_add_epi32(sample, sample);
        for (; outEnd - out >= 2; out += 2) {
            const __m128i next = _mm_add_epi32(total, sample);
            total = _mm_add_epi32(total, twice);
            StoreQuad(out, next);
            StoreQuad(out + 1, total);
        }
        if (out != outEnd) {
            total = _mm_add_epi32(total, sample);
            StoreQuad(out, total);
        }
        j = run.end;
    }
    prefix.ix = ix;
}

} // namespace qor
