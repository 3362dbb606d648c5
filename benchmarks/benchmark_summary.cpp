#include "benchmark_summary.h"

#include <cstdio>
#include <map>

namespace qor::bench {
namespace {

std::map<std::string, double>& Seconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

std::map<std::string, double>& Throughputs() {
    static std::map<std::string, double> throughputs;
    return throughputs;
}

std::map<std::string, double>& BytesPerPixel() {
    static std::map<std::string, double> bytes;
    return bytes;
}

const double* Find(const std::map<std::string, double>& values, const std::string& name) {
    const auto found = values.find(name);
    return found == values.end() ? nullptr : &found->second;
}

void PrintMilliseconds(const char* label, const double* seconds) {
    if (seconds != nullptr) {
        std::printf("  %-10s %10.2f ms", label, *seconds * 1e3);
    } else {
        std::printf("  %-10s %13s", label, "-");
    }
}

} // namespace

void RecordSeconds(const std::string& name, double secondsPerIteration) {
    Seconds()[name] = secondsPerIteration;
}

void RecordThroughput(const std::string& name, double megabytesPerSecond) {
    Throughputs()[name] = megabytesPerSecond;
}

void RecordBytesPerPixel(const std::string& name, double bytesPerPixel) {
    BytesPerPixel()[name] = bytesPerPixel;
}

void PrintSummary() {
    const double* remap = Find(Seconds(), "remap 1920x1080");
    std::printf("\nSummary (one thread)\n");
    for (const char* algorithm : {"Nearest", "Bilinear"}) {
        for (const char* size : {"1920x1080", "3840x2160", "1920x1080 upright"}) {
            const std::string key = std::string(algorithm) + " " + size;
            const double* fast = Find(Seconds(), "fast " + key);
            const double* reference = Find(Seconds(), "reference " + key);
            const double* bytes = Find(BytesPerPixel(), "fast " + key);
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
    for (const auto& [name, megabytesPerSecond] : Throughputs()) {
        std::printf("%s: %.0f MB/s\n", name.c_str(), megabytesPerSecond);
    }
}

} // namespace qor::bench
