// The yardstick: OpenCV's bilinear remap of an RGB image of a PGU's size on one thread.
#include "remap_benchmark.h"

#include "benchmark_scene.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace qor::bench {
namespace {

void OpenCvRemap(benchmark::State& state, int width, int height) {
    cv::setNumThreads(1);
    std::vector<std::uint8_t> pixels =
        MakeInputImage(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const cv::Mat input(height, width, CV_8UC3, pixels.data());
    cv::Mat mapX(height, width, CV_32FC1);
    cv::Mat mapY(height, width, CV_32FC1);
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
        benchmark::ClobberMemory();
    }
    state.SetLabel("remap " + std::to_string(width) + "x" + std::to_string(height));
    state.counters["threads"] = cv::getNumThreads();
}

} // namespace

void RegisterRemapBenchmark(std::uint32_t width, std::uint32_t height) {
    const std::string name = "OpenCvRemap/" + std::to_string(width) + "x" + std::to_string(height);
    benchmark::RegisterBenchmark(name.c_str(), OpenCvRemap, static_cast<int>(width),
                                 static_cast<int>(height))
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->Repetitions(5);
}

} // namespace qor::bench
