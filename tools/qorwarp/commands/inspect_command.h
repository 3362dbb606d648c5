#pragma once

#include "common/size_option.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace qorwarp {

struct InspectOptions {
    std::string warping;
    std::optional<Dimensions> pgu;
    bool json = false;
};

CLI::App* AddInspectCommand(CLI::App& app, InspectOptions& options);

// Prints the header version, the counts, the table of sections and the warnings, as text or as one
// JSON document (also for a file that cannot be read). Returns 0 for a file that reads, 1 for one
// that does not (after printing where it broke).
int RunInspect(const InspectOptions& options);

} // namespace qorwarp
