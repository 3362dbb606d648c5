#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace qor::bench {

// Prints every run as the console reporter does and keeps, per label (set with State::SetLabel),
// the fastest repetition's seconds per iteration and its counters for the summary. The machine's
// load can change from one repetition to the next; the fastest one of each benchmark is the
// closest to its undisturbed time, and every benchmark is taken the same way.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Plain text: the table may well go to a file.
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
};

// The side-by-side table: the fast warp, the reference, the remap, their ratios, working memory per
// PGU pixel and the loader's throughput.
void PrintSummary();

} // namespace qor::bench
