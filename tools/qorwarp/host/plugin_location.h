#pragma once

#include <filesystem>

namespace qorwarp {

// The plug-in library beside the program when there is one (a copied tool, or an installed one on
// Windows), else the installed library where the installed program expects it (../lib on Linux),
// else the library that the build made alongside this program.
std::filesystem::path DefaultPluginPath();

} // namespace qorwarp
