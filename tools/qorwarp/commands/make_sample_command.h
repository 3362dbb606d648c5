#pragma once

#include <cstdint>
#include <string>

namespace qorwarp {

struct MakeSampleOptions {
    std::string warping = "sample.warp";
    std::string testCard = "test-card.png";
    std::string pgu = "800x480";
    std::string grid = "33x17";
    std::uint32_t sections = 5;
    std::string cardSize = "640x384";
};

// Writes a synthetic warping file and a test card. Throws ToolError on failure.
void RunMakeSampleCommand(const MakeSampleOptions& options);

} // namespace qorwarp
