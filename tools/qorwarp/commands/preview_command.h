#pragma once

#include "common/messages.h"
#include "common/section_choice.h"
#include "common/size_option.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace qorwarp {

struct PreviewOptions {
    std::string warping;
    SectionChoice section;
    std::string input;                     // the PGU image, a warped output
    std::optional<std::string> compare;    // the original input image
    std::string output;                    // the view, PNG
    std::optional<std::string> difference; // the difference map; beside the view by default
    std::optional<Dimensions> viewSize;    // default: the original's size, else the PGU image's
    bool force = false;
    Verbosity verbosity = Verbosity::Normal;
};

CLI::App* AddPreviewCommand(CLI::App& app, PreviewOptions& options);

// Carries a PGU image back through the chosen section's grid into the input's geometry, as the
// driver sees it. With `compare`, prints the PSNR and the largest error against the original on
// stdout and writes the difference heat map.
void RunPreviewCommand(const PreviewOptions& options);

} // namespace qorwarp
