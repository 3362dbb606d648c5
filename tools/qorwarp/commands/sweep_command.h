#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qorwarp {

struct SweepOptions {
    std::string warping;
    std::string input;
    std::string output; // the folder of the images and the contact sheet
    std::string pgu;
    std::vector<double> driverHeights;   // sweep these heights instead of the sections
    std::vector<double> mirrorRotations; // or these rotations
    std::string algorithm = "nearest";
    std::optional<std::string> plugin;
    bool force = false;
    bool quiet = false;
};

// The sweep subcommand and its options.
CLI::App* AddSweepCommand(CLI::App& app, SweepOptions& options);

// Warps one image through every section of the file (or at every height or rotation given) with
// the plug-in and the file loaded once: one PNG per step, named after the labels of its section,
// and contact-sheet.png with a labelled tile per step. Progress and the times on stderr. Refuses
// existing files without `force`, before any work.
void RunSweepCommand(const SweepOptions& options);

} // namespace qorwarp
