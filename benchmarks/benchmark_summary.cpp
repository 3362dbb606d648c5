#include "benchmark_summary.h"

#include <cstdio>
#include <map>
#include <string>

namespace qor::bench {
namespace {

struct Fastest {
    double seconds = 0.0; // per iteration
    benchmark::UserCounters counters;
};

std::map<std::string, Fastest>& FastestRuns() {
    static std::map<std::string, Fastest> runs;
    return runs;
}

const Fastest* Find(const std::string& label) {
    const auto found = FastestRuns().find(label);
    return found == FastestRuns().end() ? nullptr : &found->second;
}

const double* Seconds(const std::string& label) {
    const Fastest* run = Find(label);
    return run == nullptr ? nullptr : &run->seconds;
}

const double* Counter(const std::string& label, const std::string& counter) {
    const Fastest* run = Find(label);
    if (run == nullptr) {
        return nullptr;
    }
    const auto found = run->counters.find(counter);
    return found == run->counters.end() ? nullptr : &found->second.value;
}

void PrintMilliseconds(const char* label, const double* seconds) {
    if (seconds != nullptr) {
        std::printf("  %-10s %10.2f ms", label, *seconds * 1e3);
    } else {
        std::printf("  %-10s %13s", label, "-");
    }
}

} // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0 ||
            run.report_label.empty()) {
            continue;
        }
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        Fastest& fastest = FastestRuns()[run.report_label];
        if (fastest.seconds == 0.0 || seconds < fastest.seconds) {
            fastest.seconds = seconds;
            fastest.counters = run.counters;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

void PrintSummary() {
    const double* remap = Seconds("remap 1920x1080");
    std::printf("\nSummary (one thread; the fastest repetition of each benchmark)\n");
    for (const char* algorithm : {"Nearest", "Bilinear"}) {
        for (const char* size : {"1920x1080", "3840x2160", "1920x1080 upright"}) {
            const std::string key = std::string(algorithm) + " " + size;
            const double* fast = Seconds("fast " + key);
            const double* reference = Seconds("reference " + key);
            const double* bytes = Counter("fast " + key, "bytes_per_pixel");
            if (fast == nullptr) {
                continue;
            }
            std::printf("%-8s %-17s", algorithm, size);
            PrintMilliseconds("fast", fast);
            PrintMilliseconds("reference", reference);
            if (reference != nullptr) {
                std::printf("  reference/fast %7.1fx", *reference / *fast);
            }
            if (remap != nullptr && std::string(size).starts_with("1920x1080")) {
                std::printf("  fast/remap %5.2fx", *fast / *remap);
            }
            if (bytes != nullptr) {
                std::printf("  %5.2f bytes per PGU pixel", *bytes);
            }
            std::printf("\n");
        }
    }
    if (remap != nullptr) {
        std::printf("OpenCV bilinear remap 1920x1080 RGB, one thread: %.2f ms\n", *remap * 1e3);
    } else {
        std::printf("OpenCV remap: not built (OpenCV not found)\n");
    }
    const double* loader = Seconds("loader");
    const double* megabytes = Counter("loader", "file_MB");
    if (loader != nullptr && megabytes != nullptr) {
        std::printf("Loader (ReadWarpingFile, %.0f MB file): %.0f MB/s\n", *megabytes,
                    *megabytes / *loader);
    }
}

} // namespace qor::bench
