// The yardstick: OpenCV's bilinear remap of an RGB image of a PGU's size on one thread.
#include "remap_benchmark.h"

#include "benchmark_scene.h"
#include "warp_benchmark.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace qor::bench {
namespace {

void OpenCvRemap(benchmark::State& state, int width, int height, std::string label) {
    // The setting holds for the whole process, not only for this benchmark.
    cv::setNumThreads(1);
    std::vector<std::uint8_t> pixels =
        MakeInputImage(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    // The matrix refers to the vector's memory without copying it, so pixels must outlive it.
    const cv::Mat input(height, width, CV_8UC3, pixels.data());
    cv::Mat mapX(height, width, CV_32FC1);
    cv::Mat mapY(height, width, CV_32FC1);
    // The maps hold, for each output pixel, the position to read in the input. At 1920 x 1080 the
    // top left pixel has factor 0.94 and lands on 0.0441 of each side, which is about (84.6,
    // 47.6). Distort keeps every position inside the image, so the constant border is not reached.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sx = 0.0;
            double sy = 0.0;
            Distort(x / (width - 1.0), y / (height - 1.0), sx, sy);
            mapX.at<float>(y, x) = static_cast<float>(sx * (width - 1));
            mapY.at<float>(y, x) = static_cast<float>(sy * (height - 1));
        }
    }
    cv::Mat output(height, width, CV_8UC3);
    for (auto _ : state) {
        cv::remap(input, output, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(output.data);
        // Makes the compiler treat the output as used, so that the writes of each iteration are
        // kept.
        benchmark::ClobberMemory();
    }
    state.SetLabel(label);
    state.counters["threads"] = cv::getNumThreads();
}

} // namespace

// The case name is part of the label, so remaps of one size beside different cases stay separate
// entries in the summary.
void RegisterRemapBenchmark(std::uint32_t width, std::uint32_t height, const std::string& beside) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    benchmark::RegisterBenchmark(("OpenCvRemap/" + size + "/" + beside).c_str(), OpenCvRemap,
                                 static_cast<int>(width), static_cast<int>(height),
                                 RemapLabel(width, height, beside))
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3)
        ->Repetitions(3);
}

} // namespace qor::bench
