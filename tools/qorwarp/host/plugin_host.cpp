/*
 * Owns the loaded plug-in from loading to unloading: the constructor fills the function table and
 * calls Init, and the destructor undoes both. Check is the common way from a status to an
 * exception; it asks the plug-in for its own message, so it needs the library still loaded.
 */
#include "host/plugin_host.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/qor_text.h"

namespace qorwarp {

PluginHost::PluginHost(const std::filesystem::path& path) {
    std::error_code error;
    // A bare file name would make the loader search the system's library folders.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // With an error code, exists answers false instead of throwing, so a path that cannot be
    // examined is reported as missing too.
    if (!std::filesystem::exists(absolute, error)) {
        throw ToolError("the plug-in library " + PathText(path) +
                        " does not exist. Build it with scripts/build.sh, or give its path with "
                        "--plugin PATH.");
    }
    char reason[512];
    const int outcome =
        QORLoadPlugin(PathText(absolute).c_str(), &functions_, reason, sizeof reason);
    // For this outcome reason holds the name of the missing function; for the other failures it is
    // shown as the cause.
    if (outcome == QOR_LOADER_MISSING_FUNCTION) {
        throw ToolError(
            "the library " + PathText(path) + " has no function " + reason +
            "; it is not the QOR warping plug-in. Give the plug-in with --plugin PATH.");
    }
    if (outcome != QOR_LOADER_OK) {
        throw ToolError("cannot load the plug-in library " + PathText(path) + ": " + reason +
                        ". Give a plug-in built for this system with --plugin PATH.");
    }
    // The destructor does not run for an object whose constructor throws, so the library is
    // unloaded here. The exception already carries its own copy of the plug-in's message.
    try {
        Check(functions_.Init(), "the plug-in did not initialise", "");
    } catch (...) {
        QORUnloadPlugin(&functions_);
        throw;
    }
}

PluginHost::~PluginHost() {
    // Release lies inside the library and has to be called before the unloading.
    functions_.Release();
    QORUnloadPlugin(&functions_);
}

std::string PluginHost::StatusMessage(std::int32_t status) const {
    const QORChar* message = nullptr;
    // Tested directly and not through Check, which calls this method for its message and would
    // recurse without end if the description kept failing.
    if (functions_.GetErrorDescription(status, &message) != 0 || message == nullptr) {
        return "no message";
    }
    return FromQorText(message);
}

std::vector<std::string> PluginHost::AlgorithmNames() const {
    std::int32_t count = 0;
    Check(functions_.GetAlgoNumber(&count), "the plug-in lists no algorithms", "");
    std::vector<std::string> names;
    // The position in the result is the index that the plug-in knows the algorithm by; a count of
    // zero leaves the list empty.
    for (std::int32_t index = 0; index < count; ++index) {
        const QORChar* name = nullptr;
        Check(functions_.GetAlgoDescription(static_cast<std::uint32_t>(index), &name),
              "the plug-in does not describe algorithm " + std::to_string(index), "");
        names.push_back(FromQorText(name));
    }
    return names;
}

void PluginHost::Check(std::int32_t status, const std::string& action,
                       const std::string& advice) const {
    if (status == 0) {
        return;
    }
    std::string message =
        action + ": " + StatusMessage(status) + " (status " + std::to_string(status) + ").";
    if (!advice.empty()) {
        message += " " + advice;
    }
    throw ToolError(message);
}

} // namespace qorwarp
