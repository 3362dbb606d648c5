#pragma once

#include <filesystem>

namespace qorwarp {

// The plug-in library beside the program when there is one (an installed or copied tool), else the
// library that the build made alongside this program.
std::filesystem::path DefaultPluginPath();

} // namespace qorwarp
