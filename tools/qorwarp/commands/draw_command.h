#pragma once

#include "common/messages.h"
#include "common/section_choice.h"
#include "common/size_option.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace qorwarp {

struct DrawOptions {
    std::string warping;
    SectionChoice section;
    Dimensions pgu;
    std::string output; // .png or .svg
    std::optional<std::string> input;
    std::string algorithm = "nearest";
    double scale = 0.0; // picture pixels per PGU pixel; 0 chooses one from the PGU size
    bool force = false;
    Verbosity verbosity = Verbosity::Normal;
};

CLI::App* AddDrawCommand(CLI::App& app, DrawOptions& options);

// Draws a section's grid over the PGU frame; with an input image, the image warped through that
// section under the grid. Throws ToolError on failure.
void RunDrawCommand(const DrawOptions& options);

} // namespace qorwarp
