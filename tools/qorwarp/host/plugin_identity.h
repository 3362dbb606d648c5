#pragma once

#include <filesystem>
#include <string>

namespace qorwarp {

// The lines --version prints about a plug-in library: its path, type, GUID, description and
// algorithms, or why it does not load.
std::string DescribePlugin(const std::filesystem::path& path);

} // namespace qorwarp
