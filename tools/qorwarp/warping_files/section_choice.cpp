/*
 * Guards the way from user input to a usable section: it loads a warping file and picks one of its
 * sections by height, rotation or both. Each function throws a ToolError with advice for the user
 * instead of returning a status, so callers handle only the good result. ReadUsableWarpingFile
 * supplies the data that ChooseSection then searches.
 */
#include "warping_files/section_choice.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "warping/section_search.h"

namespace qorwarp {

std::uint32_t ChooseSection(const qor::WarpingData& data, std::optional<double> driverHeight,
                            std::optional<double> mirrorRotation) {
    if (!driverHeight && !mirrorRotation) {
        throw ToolError("no section chosen: give --height MM or --rotation DEG (or both).");
    }
    const qor::SectionSearchResult chosen = qor::SearchSection(data, driverHeight, mirrorRotation);
    if (chosen.status != 0) {
        throw ToolError("the nearest height and the nearest rotation belong to different "
                        "sections: give the labels of one section (`qorwarp inspect FILE` lists "
                        "them), or only one of --height and --rotation.");
    }
    // The section count and the list of grids are separate fields, so the index has to be below
    // both before it can select a grid.
    if (chosen.section >= data.SectionCount || chosen.section >= data.Grids.size()) {
        throw ToolError("the values match no section of the warping file; check its sections "
                        "with `qorwarp inspect FILE`.");
    }
    return chosen.section;
}

WarpingFile ReadUsableWarpingFile(const std::string& path) {
    WarpingFile file = ReadWarpingFileAt(PathOfText(path));
    if (file.read.status != 0) {
        throw ToolError(path + " cannot be used as a warping file: " + DescribeReadProblem(file) +
                        ". Correct the file there.");
    }
    // Even one grid cell needs four corner points, so a 1 x 10 grid is refused as well. The counts
    // are examined only after the read status has passed.
    if (file.read.data.GridColumns < 2 || file.read.data.GridRows < 2) {
        throw ToolError("the grid of " + path +
                        " has fewer than 2 x 2 points; nothing can be "
                        "warped through it.");
    }
    return file;
}

} // namespace qorwarp
