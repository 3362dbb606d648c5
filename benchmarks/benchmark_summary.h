#pragma once

#include <benchmark/benchmark.h>

#include <string>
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

// The reference warp's time for a case label, measured once where the benchmark makes the output
// every other warp of the case is compared with.
void RecordReference(const std::string& label, double seconds);

// The table of the family: per case and algorithm the cold warp and the frames of a sequence, each
// against the remap of the same PGU size, the footprint's build, the working memory and what a
// sequence keeps per PGU pixel, the reference; then the worst case of each, and the loader's
// throughput.
void PrintSummary();

} // namespace qor::bench
