#pragma once

#include "common/messages.h"
#include "common/warp_choice.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace qorwarp {

struct SweepOptions {
    WarpChoice choice; // its section is not read: the sweep chooses one section after another
    std::string input;
    std::string output;                  // the folder of the images and the contact sheet
    std::vector<double> driverHeights;   // sweep these heights instead of the sections
    std::vector<double> mirrorRotations; // or these rotations
    bool force = false;
    Verbosity verbosity = Verbosity::Normal;
};

CLI::App* AddSweepCommand(CLI::App& app, SweepOptions& options);

// Warps one image through every section of the file (or at every height or rotation given) with
// the plug-in and the file loaded once: one PNG per warp, named after its labels, and
// contact-sheet.png with a labelled tile per warp. Progress and the times on stderr. Refuses
// existing files without `force`, before any work.
void RunSweepCommand(const SweepOptions& options);

} // namespace qorwarp
