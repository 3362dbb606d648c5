#pragma once

#include "common/messages.h"
#include "common/section_choice.h"
#include "common/size_option.h"

#include <CLI/CLI.hpp>

#include <string>

namespace qorwarp {

struct DensityOptions {
    std::string warping;
    Dimensions pgu;
    SectionChoice section;
    std::string algorithm = "nearest";
    std::string output; // the heat map, PNG
    bool force = false;
    Verbosity verbosity = Verbosity::Normal;
};

CLI::App* AddDensityCommand(CLI::App& app, DensityOptions& options);

// Counts the samples each PGU pixel takes in under the algorithm's rule, writes the heat map with
// the holes marked and prints the holes and the least, median and most samples per reached pixel
// on stdout.
void RunDensityCommand(const DensityOptions& options);

} // namespace qorwarp
