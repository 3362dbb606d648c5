#include "host/plugin_location.h"

#include "host/dynamic_library.h"

#include <system_error>

namespace qorwarp {

std::filesystem::path DefaultPluginPath() {
    const std::filesystem::path beside = ExecutableDirectory() / QORWARP_PLUGIN_FILE_NAME;
    std::error_code error;
    if (!ExecutableDirectory().empty() && std::filesystem::is_regular_file(beside, error)) {
        return beside;
    }
    return std::filesystem::path(QORWARP_BUILT_PLUGIN_PATH);
}

} // namespace qorwarp
