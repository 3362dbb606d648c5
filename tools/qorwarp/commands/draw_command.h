#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qorwarp {

struct DrawOptions {
    std::string warping;
    std::uint32_t section = 0;
    std::string pgu;
    std::string output; // .png or .svg
    std::optional<std::string> input;
    std::string algorithm = "nearest";
};

// Draws a section's grid over the PGU frame; with an input image, the image warped through that
// section under the grid. Throws ToolError on failure.
void RunDrawCommand(const DrawOptions& options);

} // namespace qorwarp
