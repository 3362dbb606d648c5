#include "commands/density_command.h"

#include "analysis/sample_density.h"
#include "common/size_option.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/warp_session.h"
#include "images/image_file.h"
#include "pictures/density_map.h"
#include "warping_files/section_choice.h"

#include <chrono>
#include <cstdio>

namespace qorwarp {

CLI::App* AddDensityCommand(CLI::App& app, DensityOptions& options) {
    CLI::App* command = app.add_subcommand(
        "density", "Map how many samples each PGU pixel takes in, and the holes no sample reaches "
                   "inside the grid.");
    command->add_option("-w,--warping", options.warping, "Warping file")->required();
    command->add_option("--pgu", options.pgu, "PGU resolution WIDTHxHEIGHT, such as 800x480")
        ->required();
    command->add_option_function<double>(
        "--height", [&options](const double& value) { options.driverHeight = value; },
        "Driver's eye height (mm)");
    command->add_option_function<double>(
        "--rotation", [&options](const double& value) { options.mirrorRotation = value; },
        "Mirror rotation (degrees)");
    command->add_option("--algorithm", options.algorithm, "nearest or bilinear")
        ->transform(CLI::IsMember({"nearest", "bilinear"}, CLI::ignore_case))
        ->capture_default_str();
    command->add_option("-o,--output", options.output, "The heat map, PNG")->required();
    command->add_flag("-f,--force", options.force, "Replace an existing heat map");
    command->add_flag("-q,--quiet", options.quiet, "Print errors only");
    return command;
}

void RunDensityCommand(const DensityOptions& options) {
    const std::filesystem::path output = PathOfText(options.output);
    std::error_code error;
    if (!options.force && std::filesystem::exists(output, error)) {
        throw ToolError(options.output + " exists; give --force to replace it.");
    }
    const Dimensions pgu = ParsePguOption(options.pgu);
    const WarpingFile file = ReadUsableWarpingFile(options.warping);
    const qor::WarpingData& data = file.read.data;
    const std::uint32_t section = ChooseSection(data, options.driverHeight, options.mirrorRotation);
    const bool nearest = options.algorithm == "nearest";
    const std::int32_t algorithm = nearest ? 0 : 1;
    const std::string algorithmName = nearest ? "Nearest" : "Bilinear";

    const auto start = std::chrono::steady_clock::now();
    const SampleDensity density = CountSamples(
        qor::MakeWarpInputs({pgu.width, pgu.height}, {}, nullptr, {data.GridColumns, data.GridRows},
                            data.Grids[section].data()),
        algorithm);
    const DensityFigures figures = SummariseDensity(density);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    WritePngFile(output, DrawDensityMap(density, figures, algorithmName));

    if (!options.quiet) {
        std::fprintf(stderr, "counted the samples of %s at %u x %u under %s in %s\n",
                     SectionText(data, section).c_str(), pgu.width, pgu.height,
                     algorithmName.c_str(), FormatMilliseconds(milliseconds).c_str());
    }
    std::printf("footprint       %llu pixels\n",
                static_cast<unsigned long long>(figures.footprintPixels));
    std::printf("holes           %llu\n", static_cast<unsigned long long>(figures.holes));
    std::printf("reached pixels  %llu\n", static_cast<unsigned long long>(figures.reachedPixels));
    std::printf("samples/pixel   least %llu, median %llu, most %llu\n",
                static_cast<unsigned long long>(figures.leastSamples),
                static_cast<unsigned long long>(figures.medianSamples),
                static_cast<unsigned long long>(figures.mostSamples));
    std::fflush(stdout);
    if (!options.quiet) {
        std::fprintf(stderr, "wrote %s\n", PathText(output).c_str());
    }
}

} // namespace qorwarp
