#include "commands/preview_command.h"

#include "analysis/driver_view.h"
#include "analysis/image_comparison.h"
#include "common/size_option.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/warp_session.h"
#include "images/image_file.h"
#include "pictures/difference_map.h"
#include "warping_files/section_choice.h"

#include <cmath>
#include <cstdio>

namespace qorwarp {
namespace {

std::filesystem::path DifferencePath(const PreviewOptions& options) {
    if (options.difference) {
        return PathOfText(*options.difference);
    }
    std::filesystem::path path = PathOfText(options.output);
    path.replace_filename(PathOfText(PathText(path.stem()) + "-difference.png"));
    return path;
}

void RefuseExisting(const std::filesystem::path& path, bool force) {
    std::error_code error;
    if (!force && std::filesystem::exists(path, error)) {
        throw ToolError(PathText(path) + " exists; give --force to replace it.");
    }
}

} // namespace

CLI::App* AddPreviewCommand(CLI::App& app, PreviewOptions& options) {
    CLI::App* command = app.add_subcommand(
        "preview", "Show a PGU image as the driver sees it: carried back through the section's "
                   "grid into the input's geometry; with --compare, what the warp costs.");
    command->add_option("-w,--warping", options.warping, "Warping file")->required();
    command->add_option_function<double>(
        "--height", [&options](const double& value) { options.driverHeight = value; },
        "Driver's eye height (mm)");
    command->add_option_function<double>(
        "--rotation", [&options](const double& value) { options.mirrorRotation = value; },
        "Mirror rotation (degrees)");
    command->add_option("-i,--input", options.input, "PGU image (a warped output)")->required();
    command->add_option_function<std::string>(
        "--compare", [&options](const std::string& path) { options.compare = path; },
        "The original input image: print the PSNR and the largest error, write a difference map");
    command->add_option("-o,--output", options.output, "The view, PNG")->required();
    command->add_option_function<std::string>(
        "--difference", [&options](const std::string& path) { options.difference = path; },
        "Difference map PNG (default: VIEW-difference.png beside the view)");
    command->add_option_function<std::string>(
        "--view-size", [&options](const std::string& size) { options.viewSize = size; },
        "Size of the view WIDTHxHEIGHT (default: the original's size, else the PGU image's)");
    command->add_flag("-f,--force", options.force, "Replace existing files");
    command->add_flag("-q,--quiet", options.quiet, "Print errors only");
    return command;
}

void RunPreviewCommand(const PreviewOptions& options) {
    const std::filesystem::path output = PathOfText(options.output);
    RefuseExisting(output, options.force);
    if (options.compare) {
        RefuseExisting(DifferencePath(options), options.force);
    }
    const WarpingFile file = ReadUsableWarpingFile(options.warping);
    const qor::WarpingData& data = file.read.data;
    const std::uint32_t section = ChooseSection(data, options.driverHeight, options.mirrorRotation);
    const Image pguImage = ToRgb(ReadImageFile(PathOfText(options.input)));
    std::optional<Image> original;
    if (options.compare) {
        original = ToRgb(ReadImageFile(PathOfText(*options.compare)));
    }
    Dimensions view{pguImage.width, pguImage.height};
    if (options.viewSize) {
        view = ParseDimensions(*options.viewSize, "--view-size", 1, 1u << 15, "640x384");
    } else if (original) {
        view = {original->width, original->height};
    }
    if (original && (original->width != view.width || original->height != view.height)) {
        throw ToolError("the original " + *options.compare + " is " +
                        std::to_string(original->width) + " x " + std::to_string(original->height) +
                        ", the view " + std::to_string(view.width) + " x " +
                        std::to_string(view.height) + "; leave out --view-size to compare.");
    }

    const qor::WarpInputs grid =
        qor::MakeWarpInputs({pguImage.width, pguImage.height}, {}, nullptr,
                            {data.GridColumns, data.GridRows}, data.Grids[section].data());
    const Image seen = ViewThroughGrid(pguImage, grid, view.width, view.height);
    WritePngFile(output, seen);
    if (!options.quiet) {
        std::fprintf(stderr, "viewed %s (%u x %u) through %s into %u x %u\nwrote %s\n",
                     options.input.c_str(), pguImage.width, pguImage.height,
                     SectionText(data, section).c_str(), view.width, view.height,
                     PathText(output).c_str());
    }
    if (!original) {
        return;
    }
    const ImageDifference difference = CompareImages(*original, seen);
    const std::filesystem::path differencePath = DifferencePath(options);
    WritePngFile(differencePath, DrawDifferenceMap(difference));
    if (std::isinf(difference.psnr)) {
        std::printf("PSNR          infinite (identical)\n");
    } else {
        std::printf("PSNR          %.2f dB\n", difference.psnr);
    }
    std::printf("largest error %u\n", static_cast<unsigned>(difference.largestError));
    std::fflush(stdout);
    if (!options.quiet) {
        std::fprintf(stderr, "wrote %s\n", PathText(differencePath).c_str());
    }
}

} // namespace qorwarp
