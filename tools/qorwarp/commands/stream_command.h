#pragma once

#include "common/messages.h"
#include "common/size_option.h"
#include "common/warp_choice.h"

#include <CLI/CLI.hpp>

#include <string>

namespace qorwarp {

struct StreamOptions {
    WarpChoice choice;
    Dimensions inputSize;
    std::string input = "-";  // raw RGB frames; "-" is standard input
    std::string output = "-"; // "-" is standard output
    bool force = false;
    Verbosity verbosity = Verbosity::Normal;
};

CLI::App* AddStreamCommand(CLI::App& app, StreamOptions& options);

// Warps raw RGB frames of the input size, one after another, through one section: the plug-in
// loaded and its parameters set once, Run once per frame. Ends with the frame count and the frames
// per second on stderr. A partial frame at the end is an error after the whole frames are written.
void RunStreamCommand(const StreamOptions& options);

} // namespace qorwarp
