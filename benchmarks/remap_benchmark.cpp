// The yardstick: OpenCV's bilinear remap of a 1920 x 1080 RGB image on one thread.
#include "benchmark_scene.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace qor::bench {
namespace {

void OpenCvRemap(benchmark::State& state) {
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    cv::setNumThreads(1);
    std::vector<std::uint8_t> pixels = MakeInputImage(kWidth, kHeight);
    const cv::Mat input(kHeight, kWidth, CV_8UC3, pixels.data());
    cv::Mat mapX(kHeight, kWidth, CV_32FC1);
    cv::Mat mapY(kHeight, kWidth, CV_32FC1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            double sx = 0.0;
            double sy = 0.0;
            Distort(x / (kWidth - 1.0), y / (kHeight - 1.0), sx, sy);
            mapX.at<float>(y, x) = static_cast<float>(sx * (kWidth - 1));
            mapY.at<float>(y, x) = static_cast<float>(sy * (kHeight - 1));
        }
    }
    cv::Mat output(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        cv::remap(input, output, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(output.data);
        benchmark::ClobberMemory();
    }
    state.SetLabel("remap 1920x1080");
    state.counters["threads"] = cv::getNumThreads();
}

BENCHMARK(OpenCvRemap)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace
} // namespace qor::bench
