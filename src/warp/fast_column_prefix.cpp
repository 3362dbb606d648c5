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
        const __m128i twice = _mm_add_epi32(once, once);
        const __m128i thrice = _mm_add_epi32(twice, once);
        const __m128i fourfold = _mm_add_epi32(twice, twice);
        // Four entries at a time; those written past the run are written again by the next run
        // (and past the last run they fall into the slack).
        LaneQuad* const runEnd = sums + run.end + 1u;
        for (; out < runEnd; out += 4) {
            StoreQuad(out, _mm_add_epi32(total, once));
            StoreQuad(out + 1, _mm_add_epi32(total, twice));
            StoreQuad(out + 2, _mm_add_epi32(total, thrice));
            StoreQuad(out + 3, _mm_add_epi32(total, fourfold));
            total = _mm_add_epi32(total, fourfold);
        }
        // Back to the run's last entry.
        total = LoadQuad(runEnd - 1);
        out = runEnd;
    }
    prefix.ix = ix;
}

} // namespace qor
