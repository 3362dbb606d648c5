/*
 * Registers the density subcommand with CLI11 and carries it out. Parsing fills a DensityOptions,
 * which the run step then reads. That step refuses bad options and a bad output path before it
 * reads the warping file, then counts the samples for one section's grid, sums them up and draws
 * them. The heat map goes to a file, the figures to stdout, and progress to Messages.
 */
#include "commands/density_command.h"

#include "analysis/sample_density.h"
#include "common/command_options.h"
#include "common/output_files.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/image_file.h"
#include "pictures/density_map.h"
#include "warping_files/warping_file.h"

#include <chrono>
#include <cstdio>

namespace qorwarp {

// CLI11 keeps references to the fields of options and writes them during parsing, so options must
// outlive app's parse and must not move in between.
CLI::App* AddDensityCommand(CLI::App& app, DensityOptions& options) {
    CLI::App* command = app.add_subcommand(
        "density", "Map how many samples each PGU pixel takes in, and the holes inside the grid.");
    AddWarpingOption(*command, options.warping, false);
    AddPguOption(*command, options.pgu);
    AddSectionOptions(*command, options.section, true);
    AddAlgorithmOption(*command, options.algorithm);
    command->add_option("-o,--output", options.output, "Output heat map, .png")
        ->type_name("PATH")
        ->required();
    AddForceOption(*command, options.force);
    AddVerbosityOptions(*command, options.verbosity);
    return command;
}

void RunDensityCommand(const DensityOptions& options) {
    CheckSectionChoice(options.section, true);
    CheckPngOutputName("--output", options.output);
    const Messages messages(options.verbosity);
    const std::filesystem::path output = PathOfText(options.output);
    ReadFiles reads;
    reads.Add(PathOfText(options.warping));
    CheckOutputFile(output, reads, options.force);
    const WarpingFile file = ReadUsableWarpingFile(options.warping);
    const qor::WarpingData& data = file.read.data;
    const std::uint32_t section = ChooseSectionAndWarn(data, options.section, messages);
    const qor::WarpInputs grid =
        qor::MakeWarpInputs({options.pgu.width, options.pgu.height}, {1, 1}, nullptr,
                            {data.GridColumns, data.GridRows}, data.Grids[section].data());
    if (qor::CheckWarpInputs(grid) != 0) {
        throw ToolError("the grid of " + options.warping +
                        " has fewer than 2 x 2 points; it takes no samples.");
    }
    const bool nearest = options.algorithm == "nearest";
    const std::string algorithmName = nearest ? "Nearest" : "Bilinear";

    // The time covers counting and summarising, not drawing or writing the PNG. The steady clock
    // keeps a change of system time out of it.
    const auto start = std::chrono::steady_clock::now();
    const SampleDensity density = CountSamples(grid, nearest ? 0 : 1);
    const DensityFigures figures = SummariseDensity(density);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Writing comes before printing, so a write that throws leaves no figures on stdout.
    WritePngFile(output, DrawDensityMap(density, figures, algorithmName));

    messages.Info("counted the samples of " + DescribeSection(data, section) + " at " +
                  std::to_string(options.pgu.width) + " x " + std::to_string(options.pgu.height) +
                  " under " + algorithmName + " in " + FormatMilliseconds(milliseconds));
    std::printf("footprint       %llu pixels\n",
                static_cast<unsigned long long>(figures.footprintPixels));
    std::printf("holes           %llu\n", static_cast<unsigned long long>(figures.holes));
    std::printf("reached pixels  %llu\n", static_cast<unsigned long long>(figures.reachedPixels));
    std::printf("samples/pixel   least %llu, median %llu, most %llu\n",
                static_cast<unsigned long long>(figures.leastSamples),
                static_cast<unsigned long long>(figures.medianSamples),
                static_cast<unsigned long long>(figures.mostSamples));
    // Pushes the figures out of the stdio buffer before the closing message is given.
    std::fflush(stdout);
    messages.Info("wrote " + PathText(output));
}

} // namespace qorwarp
