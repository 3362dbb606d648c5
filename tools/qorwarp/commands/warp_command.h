#pragma once

#include "common/messages.h"
#include "common/warp_choice.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qorwarp {

struct WarpOptions {
    WarpChoice choice;
    std::vector<std::string> inputs; // image files, folders of them, or "-" for standard input
    std::string output;              // an image file, a folder for several images, or "-"
    std::optional<std::string> format;
    int quality = 95;
    bool force = false;
    Verbosity verbosity = Verbosity::Normal;
};

CLI::App* AddWarpCommand(CLI::App& app, WarpOptions& options);

// Checks every output before any work, loads the plug-in and the warping file once, then warps
// every input image into an image of the PGU size. A failing image of several is reported and the
// others are still warped. Returns the exit status: 0, or 1 when any image failed.
int RunWarpCommand(const WarpOptions& options);

} // namespace qorwarp
