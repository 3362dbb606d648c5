#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qorwarp {

struct WarpOptions {
    std::string warping;
    std::vector<std::string> inputs; // image files or folders of them
    std::string output;              // the PNG, or the folder for several images
    std::string pgu;
    std::optional<double> driverHeight;
    std::optional<double> mirrorRotation;
    std::string algorithm = "nearest";
    std::optional<std::string> plugin;
};

// Loads the plug-in and the warping file once, then warps every input image into a PNG of the PGU
// size, printing the chosen section, the time of each warp and, for several images, a progress
// line each. Throws ToolError on the first failure.
void RunWarpCommand(const WarpOptions& options);

} // namespace qorwarp
