#pragma once

#include "QORPluginLoader.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qorwarp {

// The thirteen exports, called as plugin.Functions().Run(0).
using PluginFunctions = QORPluginLibrary;

// The plug-in library loaded at run time, as a host application loads it, and initialised. The
// destructor releases the plug-in and unloads the library.
class PluginHost {
  public:
    // Throws ToolError when the library cannot be loaded, lacks an export or refuses Init.
    explicit PluginHost(const std::filesystem::path& path);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const PluginFunctions& Functions() const { return functions_; }

    // The plug-in's own message for a status (GetErrorDescription).
    std::string StatusMessage(std::int32_t status) const;

    // The names of the algorithms in catalogue order.
    std::vector<std::string> AlgorithmNames() const;

    // Throws ToolError "<action>: <plug-in message> (status N). <advice>" for a non-zero status.
    void Check(std::int32_t status, const std::string& action, const std::string& advice) const;

  private:
    PluginFunctions functions_{};
};

} // namespace qorwarp
