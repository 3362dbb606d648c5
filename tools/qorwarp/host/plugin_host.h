#pragma once

#include "QORPlugin.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qorwarp {

// The thirteen exports, looked up by name.
struct PluginFunctions {
    QOR_InitFunction Init = nullptr;
    QOR_ReleaseFunction Release = nullptr;
    QOR_GetTextFunction GetPluginType = nullptr;
    QOR_GetTextFunction GetPluginGUID = nullptr;
    QOR_GetTextFunction GetPluginDescription = nullptr;
    QOR_GetAlgoNumberFunction GetAlgoNumber = nullptr;
    QOR_GetAlgoDescriptionFunction GetAlgoDescription = nullptr;
    QOR_GetErrorDescriptionFunction GetErrorDescription = nullptr;
    QOR_SetDataDoubleFunction SetDataDouble = nullptr;
    QOR_SetDataUnsignedIntFunction SetDataUnsignedInt = nullptr;
    QOR_SetDataUnsignedCharFunction SetDataUnsignedChar = nullptr;
    QOR_SetDataStringFunction SetDataString = nullptr;
    QOR_RunFunction Run = nullptr;
};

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
    void* library_ = nullptr;
    PluginFunctions functions_;
};

} // namespace qorwarp
