#include "host/plugin_location.h"

#include "host/dynamic_library.h"

#include <system_error>

namespace qorwarp {

std::filesystem::path DefaultPluginPath() {
    const auto exists = [](const std::filesystem::path& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    };
    const std::filesystem::path folder = ExecutableDirectory();
    const std::filesystem::path installed =
        folder.empty() ? std::filesystem::path()
                       : (folder / QORWARP_INSTALLED_PLUGIN_PATH).lexically_normal();
    const std::filesystem::path built(QORWARP_BUILT_PLUGIN_PATH);
    if (!folder.empty() && exists(folder / QORWARP_PLUGIN_FILE_NAME)) {
        return folder / QORWARP_PLUGIN_FILE_NAME;
    }
    if (!installed.empty() && exists(installed)) {
        return installed;
    }
    // A tool whose plug-in was not installed names the installed place, not a build folder that
    // may not exist on this machine.
    if (exists(built) || installed.empty()) {
        return built;
    }
    return installed;
}

} // namespace qorwarp
