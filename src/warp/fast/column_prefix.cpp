#include "warp/fast/column_prefix.h"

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

} // namespace

void SelectColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                        std::uint32_t ix) {
    const std::size_t capacity = prefix.runCapacity;
    RunSums* const runs = prefix.runSums.get();
    // Runs shorter than 2^15 samples (nearly always) scale a pixel by one 16-bit product.
    const auto build = [&](auto columns, auto shortRuns) {
        constexpr std::uint32_t kColumns = decltype(columns)::value;
        lanes::Int4 total[kColumns];
        for (lanes::Int4& sums : total) {
            sums = lanes::Zero();
        }
        ForEachRunPixel<kColumns>(
            rows, in, ix,
            [&](std::uint32_t r, std::uint32_t samples, std::uint32_t c, std::uint32_t bytes) {
                const lanes::Int4 once = PixelLanes(bytes);
                RunSums& sums = runs[c * capacity + r];
                StoreQuad(&sums.before, total[c]);
                StoreQuad(&sums.pixel, once);
                const lanes::Int4 run = decltype(shortRuns)::value ? TimesFewPixels(once, samples)
                                                                   : TimesPixel(once, samples);
                total[c] = lanes::Add(total[c], run);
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
