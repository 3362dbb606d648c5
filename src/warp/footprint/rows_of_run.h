#pragma once

#include "warp/fast/sample_lattice.h"

#include <cstdint>

namespace qor {

// Samples of a PGU pixel from one input column, on input-row runs firstRun to lastRun (indices
// into SampleRows::inputRowRuns): onFirst on the first, onLast on the last (when it is another),
// and `members` times each run's length on those between: what `members` neighbouring columns add
// whose runs of samples all start on the first input-row run and all end on the last.
struct RowsOfRun {
    std::uint32_t firstRun;
    std::uint32_t lastRun;
    std::uint64_t onFirst;
    std::uint64_t onLast;
    std::uint32_t members;
};

// The input-row runs of samples first to end - 1 of one column.
inline RowsOfRun RowsOfSamples(const SampleRows& rows, std::uint32_t first, std::uint32_t end) {
    const std::uint32_t firstRun = rows.sampleRuns[first].run;
    const SampleRun last = rows.sampleRuns[end - 1u];
    if (last.run == firstRun) {
        return {firstRun, firstRun, end - first, 0, 1};
    }
    return {firstRun, last.run, rows.inputRowRuns[firstRun].end - first, last.place + 1u, 1};
}

// Calls take(iy, samples) for each input row of `rows`, as many samples as its share.
template <class Take> void TakeRows(const SampleRows& samples, const RowsOfRun& rows, Take& take) {
    const InputRowRun* runs = samples.inputRowRuns.get();
    if (rows.lastRun == rows.firstRun) {
        take(runs[rows.firstRun].iy, rows.onFirst);
        return;
    }
    take(runs[rows.firstRun].iy, rows.onFirst);
    for (std::uint32_t run = rows.firstRun + 1u; run < rows.lastRun; ++run) {
        take(runs[run].iy, std::uint64_t{rows.members} * (runs[run].end - runs[run - 1u].end));
    }
    take(runs[rows.lastRun].iy, rows.onLast);
}

} // namespace qor
