#include "warp/fast_column_prefix.h"

namespace qor {

std::uint64_t ColumnPrefixBytes(std::uint32_t rowSamples) {
    return (std::uint64_t{rowSamples} + 1u + kPrefixSlack) * sizeof(LaneQuad);
}

void BuildColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                       std::uint32_t ix) {
    LaneQuad* sums = prefix.sums.get();
    const std::uint8_t* column = in.input + 3u * ix;
    const std::uint32_t rowStride = 3u * in.inputWidth;
    const InputRowRun* runs = rows.inputRowRuns.get();
    const std::uint32_t runCount = rows.inputRowRunCount;
    __m128i total = _mm_setzero_si128();
    StoreQuad(sums, total);
    LaneQuad* out = sums + 1;
    for (std::uint32_t r = 0; r < runCount; ++r) {
        const InputRowRun run = runs[r];
        const std::uint8_t* pixel = column + run.iy * rowStride;
        const __m128i once =
            _mm_setr_epi32(pixel[0], pixel[1], pixel[2], static_cast<int>(kCountUnit));
        // Two entries at a time; one written past the run is written again by the next run (and
        // past the last run it falls into the slack).
        const __m128i twice = _mm_add_epi32(once, once);
        LaneQuad* const runEnd = sums + run.end + 1u;
        __m128i odd = _mm_add_epi32(total, once);
        __m128i even = _mm_add_epi32(total, twice);
        for (; out < runEnd; out += 2) {
            StoreQuad(out, odd);
            StoreQuad(out + 1, even);
            odd = _mm_add_epi32(odd, twice);
            even = _mm_add_epi32(even, twice);
        }
        // Back to the run's last entry.
        total = LoadQuad(runEnd - 1);
        out = runEnd;
    }
    prefix.ix = ix;
}

} // namespace qor
