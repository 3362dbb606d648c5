/*
 * Builds the argument list as UTF-8 strings: on Windows by splitting the UTF-16 command line and
 * converting each piece, elsewhere, or when that split fails, by copying argv.
 */
#include "common/command_line.h"

#ifdef _WIN32
#include "common/tool_error.h"

#include "QORPluginLoader.h"

#include <shellapi.h>
#endif

namespace qorwarp {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0;
        std::vector<std::string> arguments(size);
        std::size_t invalid = size;
        // Stops at the first argument that fails to convert; invalid still equal to size
        // afterwards means that none failed.
        for (std::size_t i = 0; i < size && invalid == size; ++i) {
            if (!QORTextToUtf8String(wide[i], QOR_NUL_TERMINATED, arguments[i])) {
                invalid = i;
            }
        }
        // Freed before the throw below, which would otherwise skip it.
        LocalFree(wide);
        if (invalid != size) {
            throw UsageError("argument " + std::to_string(invalid) +
                             " is no valid Unicode text (it holds an unpaired UTF-16 surrogate)");
        }
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace qorwarp
