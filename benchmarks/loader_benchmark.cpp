// The warping-file loader on a generated file of about 56 MB: 100 sections of a 257 x 257 grid.
#include "benchmark_scene.h"
#include "warping/warping_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace qor::bench {
namespace {

constexpr std::uint32_t kSections = 100;
constexpr std::uint32_t kGridSide = 257;

// The name is fixed, so a file left over from an earlier run is overwritten. Binary mode keeps
// each line end at one byte on every platform.
std::filesystem::path WriteLargeWarpingFile() {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "qor_benchmark_warping_file.txt";
    std::ofstream out(path, std::ios::binary);
    out << "TARVO - Warping file v3.0\nbenchmark\n3 " << kSections << ' ' << kGridSide << ' '
        << kGridSide << '\n';
    // Eight values from -2.0 to 1.5 in steps of 0.5, repeated. The second list rises by 12.5 after
    // every eight sections, so no pair of values occurs twice: section 0 has -2 and 900, section 8
    // has -2 and 912.5, section 99 has -0.5 and 1050.
    for (std::uint32_t s = 0; s < kSections; ++s) {
        out << (s % 8) * 0.5 - 2.0 << (s + 1 < kSections ? ' ' : '\n');
    }
    for (std::uint32_t s = 0; s < kSections; ++s) {
        out << 900.0 + 12.5 * (s / 8) << (s + 1 < kSections ? ' ' : '\n');
    }
    std::string line;
    for (std::uint32_t s = 0; s < kSections; ++s) {
        // The size grows with the section, so the grids are not all the same.
        const std::vector<std::uint32_t> grid =
            MakeSmoothGrid(kGridSide, kGridSide, 1920 + s, 1080 + s);
        for (std::uint32_t r = 0; r < kGridSide; ++r) {
            // One buffer is reused for all rows, and the stream gets a whole row at a time.
            line.clear();
            for (std::uint32_t c = 0; c < kGridSide; ++c) {
                const std::size_t index = 2 * (std::size_t{r} * kGridSide + c);
                line += std::to_string(grid[index]);
                line += ' ';
                line += std::to_string(grid[index + 1]);
                line += c + 1 < kGridSide ? ' ' : '\n';
            }
            out << line;
        }
    }
    return path;
}

// Written once for the whole run (Google Benchmark calls a benchmark several times) and removed at
// exit.
const std::filesystem::path& LargeWarpingFile() {
    struct GeneratedFile {
        std::filesystem::path path = WriteLargeWarpingFile();
        ~GeneratedFile() {
            std::error_code ignored;
            // The overload with an error code does not throw on a failed removal, which matters
            // inside a destructor.
            std::filesystem::remove(path, ignored);
        }
    };
    static const GeneratedFile file;
    return file.path;
}

void LoadWarpingFile(benchmark::State& state) {
    // Fetched before the timed loop, so that generating the file is not measured.
    const std::filesystem::path& path = LargeWarpingFile();
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.string().c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("cannot open the generated file");
            return;
        }
        WarpingReadResult result = ReadWarpingFile(file);
        // Closed before the result is checked, so that the error return below leaves no file open.
        std::fclose(file);
        if (result.status != 0 || result.data.Grids.size() != kSections) {
            state.SkipWithError("the generated file did not load");
            return;
        }
        benchmark::DoNotOptimize(result.data.Grids.back().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    // PrintSummary finds this counter and the label below by these exact names.
    state.counters["file_MB"] = bytes * 1e-6;
    state.SetLabel("loader");
}

BENCHMARK(LoadWarpingFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3);

} // namespace
} // namespace qor::bench
