#pragma once

#include "common/section_choice.h"
#include "common/size_option.h"

#include <optional>
#include <string>

namespace qorwarp {

// What a warp through the plug-in needs besides the image: the warping file, the PGU resolution,
// the section and the algorithm, and the plug-in library when not the default one. Every command
// that warps takes these with the same options (see AddWarpChoiceOptions).
struct WarpChoice {
    std::string warping;
    Dimensions pgu;
    SectionChoice section;
    std::string algorithm = "nearest"; // lower case
    std::optional<std::string> plugin;
};

} // namespace qorwarp
