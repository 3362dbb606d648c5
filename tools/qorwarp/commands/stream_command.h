#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace qorwarp {

struct StreamOptions {
    std::string warping;
    std::string pgu;
    std::string inputSize;
    std::optional<double> driverHeight;
    std::optional<double> mirrorRotation;
    std::string input = "-";  // raw RGB frames; "-" is standard input
    std::string output = "-"; // "-" is standard output
    std::string algorithm = "nearest";
    std::optional<std::string> plugin;
    bool force = false;
    bool quiet = false;
};

// The stream subcommand and its options.
CLI::App* AddStreamCommand(CLI::App& app, StreamOptions& options);

// Warps raw RGB frames of the input size, one after another, through one section: the plug-in
// loaded and its parameters set once, Run once per frame. Ends with the frame count and the frames
// per second on stderr. A partial frame at the end is an error after the whole frames are written.
void RunStreamCommand(const StreamOptions& options);

} // namespace qorwarp
