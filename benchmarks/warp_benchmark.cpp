// The warp on every case of the grid family: cold, as a single Run warps, and in a frame sequence,
// as the Runs after the second one with an unchanged key warp. Every output is compared byte for
// byte with the reference warp's, which runs once per case and algorithm.
#include "warp_benchmark.h"

#include "benchmark_scene.h"
#include "benchmark_summary.h"
#include "grid_family.h"
#include "warp/fast/fast_warp.h"
#include "warp/float_environment.h"
#include "warp/footprint/warp_footprint.h"
#include "warp/reference_warp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace qor::bench {
namespace {

// One case's grid, input image and the reference's output under each algorithm, made on first use.
struct Scene {
    family::GridCase gridCase;
    std::vector<std::uint32_t> grid;
    std::vector<std::uint8_t> input;
    // Indexed by algorithm, 0 for Nearest and 1 for Bilinear; empty until Expected fills it.
    std::vector<std::uint8_t> expected[2];
    double referenceSeconds[2] = {0.0, 0.0};

    // Passes bare pointers into this scene's vectors, which are left unchanged once SceneOf has
    // filled them.
    WarpInputs Inputs() const {
        return MakeWarpInputs({gridCase.pguWidth, gridCase.pguHeight},
                              {gridCase.inputWidth, gridCase.inputHeight}, input.data(),
                              {gridCase.columns, gridCase.rows}, grid.data());
    }

    // An empty output means that the reference has not run for this algorithm. The first call runs
    // and times it, and later calls return the stored bytes, so the reference time is a single
    // measurement.
    const std::vector<std::uint8_t>& Expected(std::int32_t algorithm) {
        std::vector<std::uint8_t>& output = expected[algorithm];
        if (output.empty()) {
            // The measured warps run under the same guard, so both sides of the byte comparison
            // are computed in the same floating-point environment.
            const ScopedStandardFloatingPoint standardFloatingPoint;
            output.resize(std::size_t{3} * gridCase.pguWidth * gridCase.pguHeight);
            const auto start = std::chrono::steady_clock::now();
            WarpImageReference(Inputs(), algorithm, output.data());
            referenceSeconds[algorithm] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Recorded without the "cold " or "frames " prefix, the form in which PrintSummary
            // looks it up.
            RecordReference(CaseLabel(gridCase, algorithm), referenceSeconds[algorithm]);
        }
        return output;
    }
};

// Scenes are shared by case name, so two cases with the same name would get the same grid and
// image. They stay in memory until the program exits, and the references handed out stay valid.
Scene& SceneOf(const family::GridCase& gridCase) {
    static std::map<std::string, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& scene = scenes[gridCase.name];
    if (!scene) {
        scene = std::make_unique<Scene>();
        scene->gridCase = gridCase;
        scene->grid = family::MakeGrid(gridCase);
        scene->input = MakeInputImage(gridCase.inputWidth, gridCase.inputHeight);
    }
    return *scene;
}

void SetCounters(benchmark::State& state, const family::GridCase& c, double bytes) {
    const double pixels = static_cast<double>(c.pguWidth) * c.pguHeight;
    state.counters["bytes_per_pixel"] = bytes / pixels;
    state.counters["Mpixel_per_s"] = benchmark::Counter(
        pixels * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The scene, the reference output and the output buffer are prepared before the loop, so that only
// the warp is timed.
void ColdWarp(benchmark::State& state, family::GridCase gridCase, std::int32_t algorithm) {
    Scene& scene = SceneOf(gridCase);
    const std::vector<std::uint8_t>& expected = scene.Expected(algorithm);
    const WarpInputs inputs = scene.Inputs();
    std::vector<std::uint8_t> output(expected.size());
    const ScopedStandardFloatingPoint standardFloatingPoint;
    for (auto _ : state) {
        if (WarpImageFast(inputs, algorithm, output.data()) != 0) {
            state.SkipWithError("the warp failed");
            return;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    // Compared outside the timed loop. Every iteration writes the same buffer, so it is the last
    // iteration's output that is checked. A mismatch marks the run as failed, and the summary
    // leaves it out.
    if (output != expected) {
        state.SkipWithError("the output differs from the reference warp's");
        return;
    }
    state.SetLabel("cold " + CaseLabel(gridCase, algorithm));
    SetCounters(state, gridCase, static_cast<double>(FastWarpWorkingBytes(inputs, algorithm)));
}

// The footprint is built once per call and timed by hand, and the loop then times the gather
// alone. The library calls this function anew for each repetition, so the build time in the
// summary is that of the repetition with the fastest gather, which need not be the fastest build.
void FrameSequence(benchmark::State& state, family::GridCase gridCase, std::int32_t algorithm) {
    Scene& scene = SceneOf(gridCase);
    const std::vector<std::uint8_t>& expected = scene.Expected(algorithm);
    const WarpInputs inputs = scene.Inputs();
    std::vector<std::uint8_t> output(expected.size());
    const ScopedStandardFloatingPoint standardFloatingPoint;
    WarpFootprint footprint;
    const auto start = std::chrono::steady_clock::now();
    if (footprint.Build(inputs, algorithm) != FootprintBuild::Built) {
        // No result is kept for this label, so the summary prints dashes for the frames, the build
        // and the kept bytes.
        state.SkipWithError("the footprint does not fit: the frames warp cold");
        return;
    }
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        // Takes only the pixels: the grid and the algorithm went into Build.
        footprint.Gather(scene.input.data(), output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    if (output != expected) {
        state.SkipWithError("the output differs from the reference warp's");
        return;
    }
    state.SetLabel("frames " + CaseLabel(gridCase, algorithm));
    SetCounters(state, gridCase, static_cast<double>(footprint.KeptBytes()));
    state.counters["build_ms"] = buildSeconds * 1e3;
}

} // namespace

std::string CaseLabel(const family::GridCase& gridCase, std::int32_t algorithm) {
    return gridCase.name + (algorithm == 0 ? " Nearest" : " Bilinear");
}

std::vector<family::GridCase> BenchmarkFamily() {
    std::vector<family::GridCase> cases = family::Family(1920, 1080);
    // From the larger size only these two cases are taken, picked by their exact names.
    for (const family::GridCase& c : family::Family(3840, 2160)) {
        if (c.name == "upright" || c.name == "strong keystone") {
            cases.push_back(c);
        }
    }
    for (family::GridCase& c : cases) {
        // Compares areas, so a portrait PGU of 1080 x 1920 (2073600 pixels) is not renamed, while
        // 3840 x 2160 (8294400) is. The suffix keeps the names distinct, which SceneOf and the
        // summary's labels depend on.
        if (c.pguWidth * c.pguHeight > 1920u * 1080u) {
            c.name += " 4K";
        }
    }
    return cases;
}

std::string RemapLabel(std::uint32_t width, std::uint32_t height, const std::string& beside) {
    return "remap " + std::to_string(width) + "x" + std::to_string(height) + " beside " + beside;
}

void RegisterWarpBenchmarks(const family::GridCase& c) {
    for (const std::int32_t algorithm : {0, 1}) {
        const std::string name = c.name + "/" + (algorithm == 0 ? "Nearest" : "Bilinear");
        benchmark::RegisterBenchmark(("Cold/" + name).c_str(), ColdWarp, c, algorithm)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(("Frames/" + name).c_str(), FrameSequence, c, algorithm)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3)
            ->Repetitions(3);
    }
}

} // namespace qor::bench
