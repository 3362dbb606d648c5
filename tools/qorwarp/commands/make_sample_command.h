#pragma once

#include "common/messages.h"

#include <CLI/CLI.hpp>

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
    bool force = false;
    Verbosity verbosity = Verbosity::Normal;
};

CLI::App* AddMakeSampleCommand(CLI::App& app, MakeSampleOptions& options);

// Writes a synthetic warping file and a test card. Throws ToolError on failure.
void RunMakeSampleCommand(const MakeSampleOptions& options);

} // namespace qorwarp
