#pragma once

#include "warp/fast/input_pixels.h"
#include "warp/fast/pixel_sums.h"
#include "warp/fast/sample_lattice.h"
#include "warp/warp_inputs.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace qor {

// Sums of the input column's pixels over the first j samples of a column, lane-wise as in the pixel
// sums (counts in the last lane), modulo 2^32: a run of up to kLongestRun samples is the difference
// of two of them. Kept per run of samples on one input row (the sums before the run and the row's
// pixel), so that building them costs one step per input row rather than one per sample. They are
// built for kPrefixColumns neighbouring input columns at once, and one of them is selected at a
// time.

// Per run: the sums before it and the pixel of its row, side by side in one cache line.
struct RunSums {
    LaneQuad before;
    LaneQuad pixel;
};

// The input columns one walk down the input builds the prefix sums of (24 bytes of each input row
// it reads), kPixelsReadTogether pixels of a row at a time; the walk asks for the row
// kInputRunsAhead runs ahead of the one it is at. Eight rather than four: a lockstep group on two
// input columns needs both at hand, which a block boundary between them denies.
inline constexpr std::uint32_t kPrefixColumns = 8;
inline constexpr std::uint32_t kPixelsReadTogether = 4;

struct ColumnPrefix {
    std::unique_ptr<RunSums[]> runSums; // kPrefixColumns tables of runCapacity entries
    std::uint32_t runCapacity = 0;
    const SampleRun* sampleRuns = nullptr;
    bool shortRuns = false; // as in SampleRows
    ColumnBlock block;
    // The selected column and its tables.
    std::uint32_t ix = std::numeric_limits<std::uint32_t>::max();
    const RunSums* runs = nullptr;
};

std::uint64_t ColumnPrefixBytes(const WarpInputs& inputs);

// False when the memory cannot be had.
bool AllocateColumnPrefix(ColumnPrefix& prefix, const WarpInputs& inputs, const SampleRows& rows);

// Selects the prefix sums of input column ix, building them (with those of the next columns) when
// they are not at hand.
void SelectColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                        std::uint32_t ix);

// n copies of a run added up, lane by lane modulo 2^32.
inline lanes::Int4 TimesCount(lanes::Int4 run, std::uint32_t n) {
    return lanes::MultiplyLanes(run, n);
}

// n copies of a pixel (lanes up to kCountUnit) for n below 2^15: one multiply-add of 16-bit
// halves, the high halves being 0 on both sides.
inline lanes::Int4 TimesFewPixels(lanes::Int4 pixel, std::uint32_t n) {
    return lanes::MultiplyBySmallFactor(pixel, lanes::SmallFactor(n));
}

// n copies of a pixel, any n.
inline lanes::Int4 TimesPixel(lanes::Int4 pixel, std::uint32_t n) {
    return n < 32768u ? TimesFewPixels(pixel, n) : TimesCount(pixel, n);
}

// The selected column's tables as plain pointers, which a loop can keep in registers.
struct PrefixTables {
    const SampleRun* sampleRuns;
    const RunSums* runs;
};

inline PrefixTables TablesOf(const ColumnPrefix& prefix) {
    return {prefix.sampleRuns, prefix.runs};
}

// PrefixAt where every run of one input row is shorter than 2^15 samples (SampleRows::shortRuns).
inline lanes::Int4 PrefixAtInShortRuns(const PrefixTables& tables, std::uint32_t j) {
    const SampleRun at = tables.sampleRuns[j];
    return lanes::Add(LoadQuad(&tables.runs[at.run].before),
                      TimesFewPixels(LoadQuad(&tables.runs[at.run].pixel), at.place));
}

// The sums over samples 0 to j - 1 of the column (j up to the number of samples).
inline lanes::Int4 PrefixAt(const PrefixTables& tables, std::uint32_t j) {
    const SampleRun at = tables.sampleRuns[j];
    return lanes::Add(LoadQuad(&tables.runs[at.run].before),
                      TimesPixel(LoadQuad(&tables.runs[at.run].pixel), at.place));
}

inline lanes::Int4 PrefixAt(const ColumnPrefix& prefix, std::uint32_t j) {
    return PrefixAt(TablesOf(prefix), j);
}

} // namespace qor
