/*
 * Converts between UTF-8 and the interface's text and loads or unloads the plug-in. A failed
 * conversion or load prints its cause to standard error and aborts, so callers need no error path.
 */
#include "plugin_library.h"

#include <cstdio>
#include <cstdlib>

namespace qor::test {

Text ToText(std::string_view utf8) {
    Text text;
    if (!QORUtf8ToTextString(utf8.data(), utf8.size(), text)) {
        std::fprintf(stderr, "no valid UTF-8: %.*s\n", static_cast<int>(utf8.size()), utf8.data());
        std::abort();
    }
    return text;
}

std::string FromText(const QORChar* text) {
    std::string utf8;
    // A null text skips the conversion and gives an empty string, so the caller cannot tell it
    // from an empty text.
    if (text != nullptr && !QORTextToUtf8String(text, QOR_NUL_TERMINATED, utf8)) {
        std::fprintf(stderr, "an interface text with an unpaired surrogate\n");
        std::abort();
    }
    return utf8;
}

PluginLibrary LoadPluginLibrary(const std::string& path) {
    PluginLibrary library;
    char reason[512];
    const int outcome = QORLoadPlugin(path.c_str(), &library, reason, sizeof reason);
    // Here the reason is printed as a function's name, below as a cause, so this outcome is tested
    // before the general one.
    if (outcome == QOR_LOADER_MISSING_FUNCTION) {
        std::fprintf(stderr, "plug-in function %s not found in %s\n", reason, path.c_str());
        std::abort();
    }
    if (outcome != QOR_LOADER_OK) {
        std::fprintf(stderr, "cannot load the plug-in %s: %s\n", path.c_str(), reason);
        std::abort();
    }
    return library;
}

void UnloadPluginLibrary(PluginLibrary& library) {
    QORUnloadPlugin(&library);
}

} // namespace qor::test
