/*
 * Registers the preview subcommand and turns a PGU image back into the view through one section's
 * grid. The run step checks names and paths, reads the warping file and images, settles the view
 * size and writes the view. Only with an original image does it go on to compare the two, write a
 * difference map and print the figures. That comparison uses the view in memory, not the PNG just
 * written.
 */
#include "commands/preview_command.h"

#include "analysis/driver_view.h"
#include "analysis/image_comparison.h"
#include "common/command_options.h"
#include "common/output_files.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/image_file.h"
#include "pictures/difference_map.h"
#include "warping_files/warping_file.h"

#include <cmath>
#include <cstdio>

namespace qorwarp {
namespace {

// Gives the named path, or one derived from the view's: out/view.png becomes
// out/view-difference.png in the same folder. RunPreviewCommand calls it once to check the path
// and again to write, so the result must depend on options alone.
std::filesystem::path DifferencePath(const PreviewOptions& options) {
    if (options.difference) {
        return PathOfText(*options.difference);
    }
    std::filesystem::path path = PathOfText(options.output);
    path.replace_filename(PathOfText(PathText(path.stem()) + "-difference.png"));
    return path;
}

} // namespace

CLI::App* AddPreviewCommand(CLI::App& app, PreviewOptions& options) {
    CLI::App* command = app.add_subcommand(
        "preview", "Show a PGU image as the driver sees it; with --compare, what the warp costs.");
    AddWarpingOption(*command, options.warping, false);
    AddSectionOptions(*command, options.section, true);
    command
        ->add_option("-i,--input", options.input,
                     "PGU image (a warped output), - for standard input")
        ->type_name("IMAGE")
        ->required();
    // An empty options.compare means no comparison, so the field is set only from this callback.
    // The callback keeps a reference to options, as do the others below.
    command
        ->add_option_function<std::string>(
            "--compare", [&options](const std::string& path) { options.compare = path; },
            "The original input image: print the PSNR and the largest error, write a difference "
            "map")
        ->type_name("IMAGE");
    command->add_option("-o,--output", options.output, "Output view, .png")
        ->type_name("PATH")
        ->required();
    command
        ->add_option_function<std::string>(
            "--difference", [&options](const std::string& path) { options.difference = path; },
            "Output difference map, .png (default: VIEW-difference.png beside the view)")
        ->type_name("PATH");
    command
        ->add_option_function<std::string>(
            "--view-size",
            [&options](const std::string& text) {
                // Each side may be 1 to 32768. The error is turned into CLI11's own type because
                // this runs inside its parser, which then reports it like any other bad option
                // value.
                try {
                    options.viewSize = ParseDimensions(text, "--view-size", 1, 1u << 15, "640x384");
                } catch (const ToolError& error) {
                    throw CLI::ValidationError(error.what());
                }
            },
            "Size of the view (default: the original's size, else the PGU image's)")
        ->type_name("WxH");
    AddForceOption(*command, options.force);
    AddVerbosityOptions(*command, options.verbosity);
    return command;
}

void RunPreviewCommand(const PreviewOptions& options) {
    CheckSectionChoice(options.section, true);
    CheckPngOutputName("--output", options.output);
    // A name that was given is checked even without --compare, although the map is written only
    // with it.
    if (options.difference) {
        CheckPngOutputName("--difference", *options.difference);
    }
    const Messages messages(options.verbosity);
    const std::filesystem::path output = PathOfText(options.output);
    ReadFiles reads;
    reads.Add(PathOfText(options.warping));
    reads.Add(PathOfText(options.input));
    if (options.compare) {
        reads.Add(PathOfText(*options.compare));
    }
    CheckOutputFile(output, reads, options.force);
    // Checked here, long before the map is drawn, so that a refusal comes before the view has been
    // written.
    if (options.compare) {
        CheckOutputFile(DifferencePath(options), reads, options.force);
    }
    const WarpingFile file = ReadUsableWarpingFile(options.warping);
    const qor::WarpingData& data = file.read.data;
    const std::uint32_t section = ChooseSectionAndWarn(data, options.section, messages);
    // Checked directly because CheckWarpInputs is not called in this command. A 1 x 17 grid has
    // points but no cell to carry pixels through.
    if (data.GridColumns < 2 || data.GridRows < 2) {
        throw ToolError("the grid of " + options.warping +
                        " has fewer than 2 x 2 points; no view can be made through it.");
    }
    const Image pguImage = ToRgb(ReadImageArgument(options.input));
    std::optional<Image> original;
    if (options.compare) {
        original = ToRgb(ReadImageFile(PathOfText(*options.compare)));
    }
    // The size option wins, then the original's size, then the PGU image's own.
    Dimensions view{pguImage.width, pguImage.height};
    if (options.viewSize) {
        view = *options.viewSize;
    } else if (original) {
        view = {original->width, original->height};
    }
    // Can only fail when --view-size was given, since otherwise the view has just taken the
    // original's size. An original of 640 x 384 with a view of 320 x 192 is refused, so
    // CompareImages gets two images of equal size.
    if (original && (original->width != view.width || original->height != view.height)) {
        throw UsageError(
            "the original " + *options.compare + " is " + std::to_string(original->width) + " x " +
            std::to_string(original->height) + ", the view " + std::to_string(view.width) + " x " +
            std::to_string(view.height) + "; leave out --view-size to compare.");
    }

    // Carries just the PGU size and the grid points. The input size is empty and the pixels are
    // null; ViewThroughGrid gets the image as a separate argument.
    const qor::WarpInputs grid =
        qor::MakeWarpInputs({pguImage.width, pguImage.height}, {}, nullptr,
                            {data.GridColumns, data.GridRows}, data.Grids[section].data());
    const Image seen = ViewThroughGrid(pguImage, grid, view.width, view.height);
    WritePngFile(output, seen);
    messages.Info("viewed " +
                  (options.input == kStandardStream ? "standard input" : options.input) + " (" +
                  std::to_string(pguImage.width) + " x " + std::to_string(pguImage.height) +
                  ") through " + DescribeSection(data, section) + " into " +
                  std::to_string(view.width) + " x " + std::to_string(view.height));
    messages.Info("wrote " + PathText(output));
    if (!original) {
        return;
    }
    const ImageDifference difference = CompareImages(*original, seen);
    const std::filesystem::path differencePath = DifferencePath(options);
    WritePngFile(differencePath, DrawDifferenceMap(difference));
    // Identical images have a mean squared error of zero and thus an infinite PSNR, which the
    // number format would print as "inf dB".
    if (std::isinf(difference.psnr)) {
        std::printf("PSNR          infinite (identical)\n");
    } else {
        std::printf("PSNR          %.2f dB\n", difference.psnr);
    }
    std::printf("largest error %u\n", static_cast<unsigned>(difference.largestError));
    // Sends the figures out before the last message is given.
    std::fflush(stdout);
    messages.Info("wrote " + PathText(differencePath));
}

} // namespace qorwarp
