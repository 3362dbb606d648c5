#include "host/plugin_location.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qorwarp {
namespace {

// The folder of the running program, or an empty path when the system does not say.
std::filesystem::path ExecutableDirectory() {
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    if (length == 0 || length >= 32768) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : program.parent_path();
#endif
}

} // namespace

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
