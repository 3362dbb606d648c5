#pragma once

#include "warping/warping_reader.h"

#include <filesystem>
#include <string>

namespace qorwarp {

// A warping file read with the plug-in's own reader, with what the reader does not keep: the
// header line and its format version.
struct WarpingFile {
    std::filesystem::path path;
    std::string text;
    std::string headerLine;
    std::string version; // "1.0", "2.0", "3.0", or empty when the first line is no known header
    qor::WarpingReadResult read;
};

// Throws ToolError when the file cannot be opened; a malformed file is returned with its status
// and problem.
WarpingFile ReadWarpingFileAt(const std::filesystem::path& path);

// The warping file at the path (UTF-8) as the plug-in would load it. Throws ToolError, naming where
// the file breaks, when the plug-in would refuse it.
WarpingFile ReadUsableWarpingFile(const std::string& path);

// What the reader expected where it stopped, such as "the mirror rotation of section 2".
std::string DescribeExpectedItem(const qor::WarpingReadProblem& problem,
                                 const qor::WarpingData& data);

// "line 4, column 7: expected the mirror rotation of section 2, found 'x'" (or "but the file ends
// there").
std::string DescribeReadProblem(const WarpingFile& file);

// A short name of the item for machine-readable output ("mirror-rotation").
const char* ItemName(qor::WarpingItem item);

} // namespace qorwarp
