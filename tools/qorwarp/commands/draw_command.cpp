#include "commands/draw_command.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/image_file.h"
#include "pictures/grid_picture.h"
#include "pictures/picture_raster.h"
#include "pictures/picture_svg.h"
#include "warp/warp_image.h"
#include "warp/warp_inputs.h"
#include "warping_files/warping_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qorwarp {
namespace {

std::string LowerExtension(const std::filesystem::path& path) {
    std::string extension = PathText(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The warp of the section named on the command line, with the warp code the plug-in is built from:
// the plug-in itself chooses sections by height and rotation only.
Image WarpThroughSection(const qor::WarpingData& data, std::uint32_t section, const Dimensions& pgu,
                         const std::string& inputPath, std::int32_t algorithm) {
    const Image input = ToRgb(ReadImageFile(PathOfText(inputPath)));
    const qor::WarpInputs inputs = qor::MakeWarpInputs(
        {pgu.width, pgu.height}, {input.width, input.height}, input.pixels.data(),
        {data.GridColumns, data.GridRows}, data.Grids[section].data());
    if (qor::CheckWarpInputs(inputs) != 0) {
        throw ToolError("cannot warp " + inputPath + " through this grid at " +
                        std::to_string(pgu.width) + " x " + std::to_string(pgu.height) +
                        ": the grid needs at least 2 x 2 points and 3 x width x height of the "
                        "image and the PGU must stay below 2^32.");
    }
    Image warped{pgu.width, pgu.height, 3, {}};
    warped.pixels.resize(std::size_t{pgu.width} * pgu.height * 3);
    if (qor::WarpImage(inputs, algorithm, warped.pixels.data()) != 0) {
        throw ToolError("not enough memory to warp at this PGU size; try a smaller --pgu.");
    }
    return warped;
}

} // namespace

void RunDrawCommand(const DrawOptions& options) {
    const Dimensions pgu = ParsePguOption(options.pgu);
    const std::filesystem::path output = PathOfText(options.output);
    const std::string extension = LowerExtension(output);
    if (extension != ".png" && extension != ".svg") {
        throw ToolError("--output " + options.output +
                        ": give a file name ending in .png or .svg to choose the picture format.");
    }
    const WarpingFile file = ReadWarpingFileAt(PathOfText(options.warping));
    if (file.read.status != 0) {
        throw ToolError(options.warping + " cannot be used as a warping file: " +
                        DescribeReadProblem(file) + ". Correct the file there.");
    }
    const qor::WarpingData& data = file.read.data;
    if (options.section >= data.SectionCount) {
        throw ToolError("--section " + std::to_string(options.section) + ": the file has " +
                        std::to_string(data.SectionCount) + " sections; give 0 to " +
                        std::to_string(data.SectionCount == 0 ? 0 : data.SectionCount - 1) +
                        " (`qorwarp inspect " + options.warping + "` lists them).");
    }
    if (data.GridColumns == 0 || data.GridRows == 0) {
        throw ToolError("the grid of " + options.warping + " has no points to draw.");
    }
    std::optional<Image> warped;
    if (options.input) {
        warped = WarpThroughSection(data, options.section, pgu, *options.input,
                                    options.algorithm == "bilinear" ? 1 : 0);
    }
    const GridPicture picture = MakeGridPicture(data, options.section, pgu, std::move(warped));
    if (extension == ".svg") {
        const std::string svg = RenderSvg(picture);
        WriteFileBytes(output, std::vector<std::uint8_t>(svg.begin(), svg.end()));
    } else {
        WritePngFile(output, RenderRaster(picture));
    }
    std::printf("drew section %u of %s (%u x %u grid) over the %u x %u PGU into %s\n",
                options.section, options.warping.c_str(), data.GridColumns, data.GridRows,
                pgu.width, pgu.height, options.output.c_str());
}

} // namespace qorwarp
