#pragma once

#include <string>

namespace qor::bench {

// The last measured seconds per iteration of a benchmark, kept for the summary after the run.
void RecordSeconds(const std::string& name, double secondsPerIteration);

// Loader throughput in MB/s (10^6 bytes per second).
void RecordThroughput(const std::string& name, double megabytesPerSecond);

void RecordBytesPerPixel(const std::string& name, double bytesPerPixel);

// The side-by-side table: the fast warp, the reference, the remap, their ratios, working memory per
// PGU pixel and the loader's throughput.
void PrintSummary();

} // namespace qor::bench
