/*
 * Builds, per input column, running pixel sums by input row run instead of by sample. Each run's
 * entry holds the column's sums before the run and the run's pixel, so the sum up to a sample
 * inside it is the first plus the pixel times the samples taken. Columns are built in blocks, and
 * selecting one sets the pointer to its table.
 */
#include "warp/fast_column_prefix.h"

#include <new>
#include <type_traits>

namespace qor {

std::uint64_t ColumnPrefixBytes(const WarpInputs& inputs) {
    return kColumnsReadTogether * std::uint64_t{InputRowRunCapacity(inputs)} * sizeof(RunSums);
}

bool AllocateColumnPrefix(ColumnPrefix& prefix, const WarpInputs& inputs, const SampleRows& rows) {
    const std::uint32_t capacity = InputRowRunCapacity(inputs);
    prefix.runCapacity = capacity;
    prefix.runSums.reset(new (std::nothrow) RunSums[std::size_t{kColumnsReadTogether} * capacity]);
    // Borrowed, not copied: rows must have its runs before this call and keep them alive as long
    // as the prefix is used.
    prefix.sampleRuns = rows.sampleRuns.get();
    prefix.shortRuns = rows.shortRuns;
    return prefix.runSums != nullptr;
}

namespace {

// A pixel's channels as 32-bit lanes, kCountUnit in the last, from a 32-bit word holding its three
// bytes at the bottom.
__m128i PixelLanes(std::uint32_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    // Two unpackings widen 8 bits to 16 and then to 32. The word's top byte must be 0, since it
    // lands in the count's lane.
    const __m128i lanes = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero), zero);
    return _mm_or_si128(lanes, _mm_setr_epi32(0, 0, 0, static_cast<int>(kCountUnit)));
}

} // namespace

void SelectColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                        std::uint32_t ix) {
    const std::size_t capacity = prefix.runCapacity;
    RunSums* const runs = prefix.runSums.get();
    // Runs shorter than 2^15 samples (nearly always) scale a pixel by one 16-bit product.
    const auto build = [&](auto columns, auto shortRuns) {
        constexpr std::uint32_t kColumns = decltype(columns)::value;
        __m128i total[kColumns];
        for (__m128i& sums : total) {
            sums = _mm_setzero_si128();
        }
        ForEachRunPixel<kColumns>(
            rows, in, ix,
            [&](std::uint32_t r, std::uint32_t samples, std::uint32_t c, std::uint32_t bytes) {
                const __m128i once = PixelLanes(bytes);
                RunSums& sums = runs[c * capacity + r];
                // The total goes in before this run is added: runs of 3 samples of value 10 and 2
                // of value 20 store 0, then 30.
                StoreQuad(&sums.before, total[c]);
                StoreQuad(&sums.pixel, once);
                const __m128i run = decltype(shortRuns)::value ? TimesFewPixels(once, samples)
                                                               : TimesPixel(once, samples);
                // Lanes wrap modulo 2^32, which differences of two sums survive as long as the
                // true difference fits.
                total[c] = _mm_add_epi32(total[c], run);
            });
    };
    const std::uint32_t place = PlaceInBlock(prefix.block, ix, in.inputWidth, [&](auto columns) {
        if (prefix.shortRuns) {
            build(columns, std::true_type{});
        } else {
            build(columns, std::false_type{});
        }
    });
    prefix.runs = runs + place * capacity;
    prefix.ix = ix;
}

} // namespace qor
