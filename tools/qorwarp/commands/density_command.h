#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace qorwarp {

struct DensityOptions {
    std::string warping;
    std::string pgu;
    std::optional<double> driverHeight;
    std::optional<double> mirrorRotation;
    std::string algorithm = "nearest";
    std::string output; // the heat map, PNG
    bool force = false;
    bool quiet = false;
};

// The density subcommand and its options.
CLI::App* AddDensityCommand(CLI::App& app, DensityOptions& options);

// Counts the samples each PGU pixel takes in under the algorithm's rule, writes the heat map with
// the holes marked and prints the holes and the least, median and most samples per reached pixel
// on stdout.
void RunDensityCommand(const DensityOptions& options);

} // namespace qorwarp
