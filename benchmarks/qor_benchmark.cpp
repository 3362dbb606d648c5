// Runs every benchmark, then prints the summary of the family.
#include "benchmark_summary.h"
#include "warp_benchmark.h"
#if QOR_BENCHMARK_HAS_OPENCV
#include "remap_benchmark.h"
#endif

#include <benchmark/benchmark.h>

#include <set>
#include <utility>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    qor::bench::RegisterWarpBenchmarks();
#if QOR_BENCHMARK_HAS_OPENCV
    std::set<std::pair<std::uint32_t, std::uint32_t>> sizes;
    for (const auto& c : qor::bench::BenchmarkFamily()) {
        sizes.insert({c.pguWidth, c.pguHeight});
    }
    for (const auto& [width, height] : sizes) {
        qor::bench::RegisterRemapBenchmark(width, height);
    }
#endif
    qor::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    qor::bench::PrintSummary();
    return 0;
}
