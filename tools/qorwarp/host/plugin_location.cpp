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
    const std::filesystem::path beside = ExecutableDirectory() / QORWARP_PLUGIN_FILE_NAME;
    std::error_code error;
    if (!ExecutableDirectory().empty() && std::filesystem::is_regular_file(beside, error)) {
        return beside;
    }
    return std::filesystem::path(QORWARP_BUILT_PLUGIN_PATH);
}

} // namespace qorwarp
