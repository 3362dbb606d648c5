/*
 * Collects the fastest repetition of each labelled benchmark while the runs are reported, then
 * prints them as one table. ReportRuns fills a map keyed by label and RecordReference fills a
 * second one. PrintSummary joins the two by rebuilding the labels with CaseLabel and RemapLabel,
 * so a time whose label has no match is printed as a dash. It has to run after the benchmarks, and
 * the label prefixes and counter names it asks for must stay the same as those the benchmarks set.
 */
#include "benchmark_summary.h"

#include "warp_benchmark.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace qor::bench {
namespace {

struct Fastest {
    double seconds = 0.0; // per iteration
    benchmark::UserCounters counters;
};

// Created on the first call and kept until the program exits; ReportRuns adds entries through the
// returned reference.
std::map<std::string, Fastest>& FastestRuns() {
    static std::map<std::string, Fastest> runs;
    return runs;
}

// Uses find instead of operator[], so that asking for a label that never ran adds no empty entry
// to the map.
const Fastest* Find(const std::string& label) {
    const auto found = FastestRuns().find(label);
    return found == FastestRuns().end() ? nullptr : &found->second;
}

// The pointer leads into the map's own entry, and null stands for a benchmark that gave no result.
const double* Seconds(const std::string& label) {
    const Fastest* run = Find(label);
    return run == nullptr ? nullptr : &run->seconds;
}

// Null when either the label or the counter is absent. The pointer leads into the stored counters,
// which ReportRuns replaces when a faster repetition arrives, so it should not be held across
// further runs.
const double* Counter(const std::string& label, const std::string& counter) {
    const Fastest* run = Find(label);
    if (run == nullptr) {
        return nullptr;
    }
    const auto found = run->counters.find(counter);
    return found == run->counters.end() ? nullptr : &found->second.value;
}

std::map<std::string, double>& ReferenceSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// Keeps the largest ratio offered and its label. It starts at 0, so the first positive ratio takes
// over, and on a tie the earlier label stays.
struct Worst {
    double ratio = 0.0;
    std::string what;
    void Offer(double candidate, const std::string& label) {
        if (candidate > ratio) {
            ratio = candidate;
            what = label;
        }
    }
};

void PrintNumber(const double* value, int width, int decimals) {
    if (value != nullptr) {
        std::printf(" %*.*f", width, decimals, *value);
    } else {
        std::printf(" %*s", width, "-");
    }
}

// Every path prints 16 characters, a time of 8 and a ratio of 6 with a space before each, to match
// the %15s headings. With 0.012 s against a remap of 0.008 s it prints 12.00 and 1.50x. Without a
// remap there is no ratio, and the worst case is left as it was.
void PrintCell(const double* seconds, const double* remap, Worst& worst, const std::string& what) {
    if (seconds == nullptr) {
        std::printf(" %8s %6s", "-", "");
        return;
    }
    std::printf(" %8.2f", *seconds * 1e3);
    if (remap != nullptr) {
        std::printf(" %5.2fx", *seconds / *remap);
        worst.Offer(*seconds / *remap, what);
    } else {
        std::printf(" %6s", "");
    }
}

} // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Repetitions also yield aggregate runs such as mean and standard deviation, which must
        // not compete with measured times. A positive iteration count is needed for the division
        // below.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0 ||
            run.report_label.empty()) {
            continue;
        }
        // The accumulated time covers all iterations: 0.36 s over 40 iterations gives 0.009 s.
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        Fastest& fastest = FastestRuns()[run.report_label];
        // operator[] has just made the entry if the label is new, and 0.0 marks it as not yet
        // filled.
        if (fastest.seconds == 0.0 || seconds < fastest.seconds) {
            fastest.seconds = seconds;
            // The counters are replaced together with the time, so that both come from the same
            // repetition.
            fastest.counters = run.counters;
        }
    }
    // The base class does the console printing; without this call the runs would be collected
    // silently.
    ConsoleReporter::ReportRuns(runs);
}

void RecordReference(const std::string& label, double seconds) {
    ReferenceSeconds()[label] = seconds;
}

void PrintSummary() {
    std::printf(
        "\nSummary: one thread, the fastest repetition of each benchmark, in ms; beside each\n"
        "time its ratio to OpenCV's bilinear remap of an RGB image of the same PGU size,\n"
        "measured just before the case.\n"
        "Cold: a single Run (WarpImageFast). Frames: each Run of a sequence after the\n"
        "second (the footprint's gather). Build: the footprint, made once in the second\n"
        "Run (one build, not the fastest of several). Bytes per PGU pixel: the cold warp's\n"
        "working memory, what a sequence keeps.\n\n");
    std::printf("%-22s %-10s %-10s %-9s %15s %15s %15s %7s %7s %10s\n", "case", "PGU", "input",
                "algorithm", "cold", "frames", "build", "working", "kept", "reference");
    Worst cold;
    Worst frames;
    Worst build;
    // The family is built anew here, so it must give the same names and sizes as when the
    // benchmarks were registered.
    for (const family::GridCase& c : BenchmarkFamily()) {
        const std::string pgu = std::to_string(c.pguWidth) + "x" + std::to_string(c.pguHeight);
        const std::string input =
            std::to_string(c.inputWidth) + "x" + std::to_string(c.inputHeight);
        const double* remap = Seconds(RemapLabel(c.pguWidth, c.pguHeight, c.name));
        for (const std::int32_t algorithm : {0, 1}) {
            const std::string label = CaseLabel(c, algorithm);
            std::printf("%-22s %-10s %-10s %-9s", c.name.c_str(), pgu.c_str(), input.c_str(),
                        algorithm == 0 ? "Nearest" : "Bilinear");
            PrintCell(Seconds("cold " + label), remap, cold, label);
            PrintCell(Seconds("frames " + label), remap, frames, label);
            const double* buildMilliseconds = Counter("frames " + label, "build_ms");
            // PrintCell takes seconds and multiplies by 1000 itself, so a counter of 2.5 ms
            // becomes 0.0025 s here and is printed as 2.50.
            const double buildSeconds =
                buildMilliseconds != nullptr ? *buildMilliseconds * 1e-3 : 0.0;
            const double* working = Counter("cold " + label, "bytes_per_pixel");
            const double* kept = Counter("frames " + label, "bytes_per_pixel");
            PrintCell(buildMilliseconds != nullptr ? &buildSeconds : nullptr, remap, build, label);
            PrintNumber(working, 7, 2);
            PrintNumber(kept, 7, 2);
            const auto reference = ReferenceSeconds().find(label);
            if (reference != ReferenceSeconds().end()) {
                std::printf(" %10.0f", reference->second * 1e3);
            }
            std::printf("\n");
        }
    }
    std::printf("\nWorst cold warp:     %5.2f x the remap (%s)\n", cold.ratio, cold.what.c_str());
    std::printf("Worst frame of a sequence: %5.2f x the remap (%s)\n", frames.ratio,
                frames.what.c_str());
    std::printf("Worst footprint build (the second Run of a sequence): %5.2f x the remap (%s)\n",
                build.ratio, build.what.c_str());
    // The remaps of each size, each run beside one case: their spread is the load's.
    std::map<std::string, std::pair<double, double>> remaps;
    for (const auto& [label, run] : FastestRuns()) {
        if (label.starts_with("remap ")) {
            // The size lies between the prefix of 6 characters and the next space: in "remap
            // 1920x1080 beside upright" that space is at index 15, which leaves the 9 characters
            // "1920x1080".
            const std::string size = label.substr(6, label.find(' ', 6) - 6);
            // The first remap of a size sets both ends of the range; for later ones try_emplace
            // changes nothing and the two lines below widen it.
            auto [found, inserted] = remaps.try_emplace(size, run.seconds, run.seconds);
            found->second.first = std::min(found->second.first, run.seconds);
            found->second.second = std::max(found->second.second, run.seconds);
        }
    }
    for (const auto& [size, range] : remaps) {
        std::printf("OpenCV bilinear remap %s RGB, one thread, beside each case: %.2f to %.2f ms\n",
                    size.c_str(), range.first * 1e3, range.second * 1e3);
    }
    const double* loader = Seconds("loader");
    const double* megabytes = Counter("loader", "file_MB");
    // Megabytes per iteration over seconds per iteration: 56 MB in 0.5 s gives 112 MB/s.
    if (loader != nullptr && megabytes != nullptr) {
        std::printf("Loader (ReadWarpingFile, %.0f MB file): %.0f MB/s\n", *megabytes,
                    *megabytes / *loader);
    }
}

} // namespace qor::bench
