/*
 * Registers the draw subcommand and renders one section's grid as a picture. The run step settles
 * the picture format and checks the output path first, then reads the warping file and chooses the
 * section. With an input image it also warps that image in memory, and the result becomes the
 * background of the GridPicture. One picture description feeds both renderers, so PNG and SVG
 * start from the same data.
 */
#include "commands/draw_command.h"

#include "common/command_options.h"
#include "common/output_files.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/image_file.h"
#include "pictures/grid_picture.h"
#include "pictures/picture_raster.h"
#include "pictures/picture_svg.h"
#include "warp/warp_image.h"
#include "warp/warp_inputs.h"
#include "warping_files/warping_file.h"

namespace qorwarp {
namespace {

// Lower case lets Grid.PNG pass as .png. A name without an extension gives an empty text, and so
// does a file called just .png, whose leading dot std::filesystem counts as part of the stem;
// RunDrawCommand refuses both.
std::string LowerExtension(const std::filesystem::path& path) {
    return Lowercase(PathText(path.extension()));
}

// The warp of the section named on the command line, with the warp code the plug-in is built from:
// the plug-in itself chooses sections by height and rotation only.
Image WarpThroughSection(const qor::WarpingData& data, std::uint32_t section, const Dimensions& pgu,
                         const std::string& inputPath, std::int32_t algorithm) {
    // inputs is built from the raw pixel pointer of this image, so the image has to stay alive and
    // unresized until WarpImage returns.
    const Image input = ToRgb(ReadImageFile(PathOfText(inputPath)));
    const qor::WarpInputs inputs = qor::MakeWarpInputs(
        {pgu.width, pgu.height}, {input.width, input.height}, input.pixels.data(),
        {data.GridColumns, data.GridRows}, data.Grids[section].data());
    // Has to pass before the output buffer is sized and the warp runs, since both rely on the
    // dimensions checked here.
    if (qor::CheckWarpInputs(inputs) != 0) {
        throw ToolError("cannot warp " + inputPath + " through this grid at " +
                        std::to_string(pgu.width) + " x " + std::to_string(pgu.height) +
                        ": the grid needs at least 2 x 2 points and 3 x width x height of the "
                        "image and the PGU must stay below 2^32.");
    }
    // Three bytes per pixel without row padding: 800 x 480 takes 1,152,000 bytes. The width is
    // widened to size_t first so that the product is not formed in 32 bits.
    Image warped{pgu.width, pgu.height, 3, {}};
    warped.pixels.resize(std::size_t{pgu.width} * pgu.height * 3);
    if (qor::WarpImage(inputs, algorithm, warped.pixels.data()) != 0) {
        throw ToolError("not enough memory to warp at this PGU size; try a smaller --pgu.");
    }
    return warped;
}

} // namespace

CLI::App* AddDrawCommand(CLI::App& app, DrawOptions& options) {
    CLI::App* command =
        app.add_subcommand("draw", "Draw a section's grid over the PGU frame as PNG or SVG.");
    AddWarpingOption(*command, options.warping, true);
    AddSectionOptions(*command, options.section, true);
    AddPguOption(*command, options.pgu);
    command->add_option("-o,--output", options.output, "Output picture, .png or .svg")
        ->type_name("PATH")
        ->required();
    // The callback runs only when the option is given, so an empty options.input means that no
    // image was asked for. It holds a reference to options, which must outlive parsing.
    command
        ->add_option_function<std::string>(
            "-i,--input", [&options](const std::string& path) { options.input = path; },
            "Input image to warp through the section and draw under the grid")
        ->type_name("IMAGE");
    AddAlgorithmOption(*command, options.algorithm);
    // The range keeps 0 from being typed, which leaves the field's default of 0 free to mean an
    // automatic scale. The empty validator description keeps the range from appearing a second
    // time in the help.
    command
        ->add_option("--scale", options.scale,
                     "Picture pixels per PGU pixel, 0.01 to 16 (default: 1, or what brings the "
                     "picture's longer side within 400 to 2000 pixels)")
        ->check(CLI::Range(0.01, 16.0).description(""))
        ->type_name("S");
    AddForceOption(*command, options.force);
    AddVerbosityOptions(*command, options.verbosity);
    return command;
}

void RunDrawCommand(const DrawOptions& options) {
    CheckSectionChoice(options.section, true);
    const Messages messages(options.verbosity);
    const Dimensions pgu = options.pgu;
    const std::filesystem::path output = PathOfText(options.output);
    const std::string extension = LowerExtension(output);
    if (extension != ".png" && extension != ".svg") {
        throw UsageError("--output " + options.output +
                         ": give a file name ending in .png or .svg to choose the picture format.");
    }
    // The list must hold each input before CheckOutputFile gets it, so the image is added here
    // although it is read much later.
    ReadFiles reads;
    reads.Add(PathOfText(options.warping));
    if (options.input) {
        reads.Add(PathOfText(*options.input));
    }
    CheckOutputFile(output, reads, options.force);
    const WarpingFile file = ReadUsableWarpingFile(options.warping);
    const qor::WarpingData& data = file.read.data;
    const std::uint32_t section = ChooseSectionAndWarn(data, options.section, messages);
    // One row or one column of points is enough to go on without an input image; only
    // WarpThroughSection asks for 2 x 2.
    if (data.GridColumns == 0 || data.GridRows == 0) {
        throw ToolError("the grid of " + options.warping + " has no points to draw.");
    }
    std::optional<Image> warped;
    if (options.input) {
        warped = WarpThroughSection(data, section, pgu, *options.input,
                                    options.algorithm == "bilinear" ? 1 : 0);
    }
    const GridPicture picture =
        MakeGridPicture(data, section, pgu, std::move(warped), options.scale);
    // The extension was limited to two values above, so the other branch can only mean .png.
    if (extension == ".svg") {
        const std::string svg = RenderSvg(picture);
        WriteFileBytes(output, std::vector<std::uint8_t>(svg.begin(), svg.end()));
    } else {
        WritePngFile(output, RenderRaster(picture));
    }
    messages.Info("drew " + DescribeSection(data, section) + " of " + options.warping + " (" +
                  std::to_string(data.GridColumns) + " x " + std::to_string(data.GridRows) +
                  " grid) over the " + std::to_string(pgu.width) + " x " +
                  std::to_string(pgu.height) + " PGU into " + options.output);
}

} // namespace qorwarp
