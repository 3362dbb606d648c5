// Runs every benchmark, then prints the summary of the family.
#include "benchmark_summary.h"
#include "warp_benchmark.h"
#if QOR_BENCHMARK_HAS_OPENCV
#include "remap_benchmark.h"
#endif

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Each case right after a remap of its PGU size: the two share the load of the moment.
    for (const auto& c : qor::bench::BenchmarkFamily()) {
#if QOR_BENCHMARK_HAS_OPENCV
        qor::bench::RegisterRemapBenchmark(c.pguWidth, c.pguHeight, c.name);
#endif
        qor::bench::RegisterWarpBenchmarks(c);
    }
    qor::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    qor::bench::PrintSummary();
    return 0;
}
