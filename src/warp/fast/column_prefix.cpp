#include "warp/fast/column_prefix.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace qor {

std::uint64_t ColumnPrefixBytes(const WarpInputs& inputs) {
    return kPrefixColumns * std::uint64_t{InputRowRunCapacity(inputs)} * sizeof(RunSums);
}

bool AllocateColumnPrefix(ColumnPrefix& prefix, const WarpInputs& inputs, const SampleRows& rows) {
    const std::uint32_t capacity = InputRowRunCapacity(inputs);
    prefix.runCapacity = capacity;
    prefix.runSums.reset(new (std::nothrow) RunSums[std::size_t{kPrefixColumns} * capacity]);
    prefix.sampleRuns = rows.sampleRuns.get();
    prefix.shortRuns = rows.shortRuns;
    return prefix.runSums != nullptr;
}

namespace {

// A pixel's channels as 32-bit lanes, kCountUnit in the last, from a 32-bit word holding its three
// bytes at the bottom.
lanes::Int4 PixelLanes(std::uint32_t bytes) {
    return lanes::Or(lanes::ByteLanes(bytes), lanes::Ints(0, 0, 0, kCountUnit));
}

// The prefix sums of kColumns neighbouring input columns from firstIx (one, or a multiple of four
// read four pixels at a time), in one walk down the input rows the samples read.
template <std::uint32_t kColumns, bool kShortRuns>
void BuildPrefix(const SampleRows& rows, const WarpInputs& in, std::uint32_t firstIx,
                 RunSums* tables, std::size_t capacity) {
    static_assert(kColumns == 1 || kColumns % kPixelsReadTogether == 0);
    const bool lastColumn = firstIx + 1u == in.inputWidth;
    const bool onlyColumn = in.inputWidth == 1;
    lanes::Int4 total[kColumns];
    for (lanes::Int4& sums : total) {
        sums = lanes::Zero();
    }
    std::uint32_t start = 0;
    WalkDownInput<kColumns>(
        rows, in, firstIx, [&](std::uint32_t r, const InputRowRun& run, const std::uint8_t* row) {
            lanes::Int4 pixels[kColumns];
            if constexpr (kColumns == 1) {
                pixels[0] = PixelLanes(PixelBytes(row, lastColumn, onlyColumn));
            } else {
                for (std::uint32_t c = 0; c < kColumns; c += kPixelsReadTogether) {
                    lanes::FourPixels(row + std::size_t{3} * c, kCountUnit, pixels + c);
                }
            }
            const std::uint32_t samples = run.end - start;
            for (std::uint32_t c = 0; c < kColumns; ++c) {
                RunSums& sums = tables[c * capacity + r];
                StoreQuad(&sums.before, total[c]);
                StoreQuad(&sums.pixel, pixels[c]);
            }
            for (std::uint32_t c = 0; c < kColumns; ++c) {
                total[c] = lanes::Add(total[c], kShortRuns ? TimesFewPixels(pixels[c], samples)
                                                           : TimesPixel(pixels[c], samples));
            }
            start = run.end;
        });
}

} // namespace

void SelectColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                        std::uint32_t ix) {
    const std::size_t capacity = prefix.runCapacity;
    RunSums* const tables = prefix.runSums.get();
    const std::uint32_t place = PlaceInBlock<kPrefixColumns>(
        prefix.block, ix, in.inputWidth, [&](auto columns, std::uint32_t first) {
            constexpr std::uint32_t kColumns = decltype(columns)::value;
            // Runs shorter than 2^15 samples (nearly always) scale a pixel by one 16-bit product.
            if (prefix.shortRuns) {
                BuildPrefix<kColumns, true>(rows, in, first, tables, capacity);
            } else {
                BuildPrefix<kColumns, false>(rows, in, first, tables, capacity);
            }
        });
    assert(place < prefix.block.count);
    prefix.runs = tables + place * capacity;
    prefix.ix = ix;
}

} // namespace qor
