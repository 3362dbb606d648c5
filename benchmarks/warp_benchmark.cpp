// The fast warp and the reference warp through a smooth 33 x 17 grid, PGU and input of the same
// resolution; also with the grid's rows turned over (upright, as in head-up display files).
#include "benchmark_scene.h"
#include "warp/fast_warp.h"
#include "warp/float_environment.h"
#include "warp/reference_warp.h"

#include <benchmark/benchmark.h>

#include <string>

namespace qor::bench {
namespace {

using Engine = std::uint32_t (*)(const WarpInputs&, std::int32_t, std::uint8_t*);

void RunWarp(benchmark::State& state, Engine engine, const char* engineName) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const auto algorithm = static_cast<std::int32_t>(state.range(2));
    const bool upright = state.range(3) != 0;
    const std::vector<std::uint8_t> input = MakeInputImage(width, height);
    const std::vector<std::uint32_t> grid =
        upright ? MakeUprightGrid(33, 17, width, height) : MakeSmoothGrid(33, 17, width, height);
    std::vector<std::uint8_t> output(std::size_t{3} * width * height);
    WarpInputs inputs;
    inputs.pguWidth = width;
    inputs.pguHeight = height;
    inputs.inputWidth = width;
    inputs.inputHeight = height;
    inputs.input = input.data();
    inputs.gridColumns = 33;
    inputs.gridRows = 17;
    inputs.grid = grid.data();

    const ScopedStandardFloatingPoint standardFloatingPoint;
    for (auto _ : state) {
        if (engine(inputs, algorithm, output.data()) != 0) {
            state.SkipWithError("the warp failed");
            return;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(engineName) + " " + (algorithm == 0 ? "Nearest " : "Bilinear ") +
                   std::to_string(width) + "x" + std::to_string(height) +
                   (upright ? " upright" : ""));
    const double pixels = static_cast<double>(width) * height;
    const double bytes = std::string(engineName) == "fast"
                             ? static_cast<double>(FastWarpWorkingBytes(inputs, algorithm))
                             : 32.0 * pixels;
    state.counters["bytes_per_pixel"] = bytes / pixels;
    state.counters["Mpixel_per_s"] = benchmark::Counter(
        pixels * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void FastWarp(benchmark::State& state) {
    RunWarp(state, WarpImageFast, "fast");
}

void ReferenceWarp(benchmark::State& state) {
    RunWarp(state, WarpImageReference, "reference");
}

// Arguments: PGU width, PGU height, algorithm (0 "Nearest", 1 "Bilinear"), upright grid (1) or not.
BENCHMARK(FastWarp)
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 1, 0})
    ->Args({3840, 2160, 0, 0})
    ->Args({3840, 2160, 1, 0})
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.5)
    ->MinTime(1.0)
    ->Repetitions(5);
// Several seconds per warp: one iteration each.
BENCHMARK(ReferenceWarp)
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace
} // namespace qor::bench
