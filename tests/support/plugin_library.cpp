#include "plugin_library.h"

#include <cstdio>
#include <cstdlib>

namespace qor::test {

Text ToText(std::string_view utf8) {
    const std::size_t length = QORUtf8ToText(utf8.data(), utf8.size(), nullptr, 0);
    if (length == QOR_INVALID_TEXT) {
        std::fprintf(stderr, "no valid UTF-8: %.*s\n", static_cast<int>(utf8.size()), utf8.data());
        std::abort();
    }
    Text text(length, QORChar{});
    QORUtf8ToText(utf8.data(), utf8.size(), text.data(), length + 1);
    return text;
}

std::string FromText(const QORChar* text) {
    if (text == nullptr) {
        return {};
    }
    const std::size_t length = QORTextToUtf8(text, QOR_NUL_TERMINATED, nullptr, 0);
    if (length == QOR_INVALID_TEXT) {
        std::fprintf(stderr, "an interface text with an unpaired surrogate\n");
        std::abort();
    }
    std::string utf8(length, '\0');
    QORTextToUtf8(text, QOR_NUL_TERMINATED, utf8.data(), length + 1);
    return utf8;
}

PluginLibrary LoadPluginLibrary(const std::string& path) {
    PluginLibrary library;
    char reason[512];
    const int outcome = QORLoadPlugin(path.c_str(), &library, reason, sizeof reason);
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
