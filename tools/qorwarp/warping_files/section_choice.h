#pragma once

#include "warping/warping_data.h"
#include "warping_files/warping_file.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qorwarp {

// The section the plug-in chooses for a driver height and/or a mirror rotation, found by its own
// search on the file as the tool reads it. Throws ToolError when neither value is given, when the
// two pick different sections, or when no section is found.
std::uint32_t ChooseSection(const qor::WarpingData& data, std::optional<double> driverHeight,
                            std::optional<double> mirrorRotation);

// A warping file the plug-in would load; throws ToolError naming where it breaks otherwise.
WarpingFile ReadUsableWarpingFile(const std::string& path);

} // namespace qorwarp
